// Resource ids of the network node pane (dialog 215) and its identification
// tab (dialog 214), nodepane.rc.
#pragma once

#define IDD_NODE_PANE 215
#define IDD_NODE_IDENT 214
#define IDB_NODE_LOCAL 230

// The tab host.
#define IDC_NODE_TABS 1050

// The identification tab.
#define IDC_NI_PICTURE 1038
#define IDC_NI_LOCAL_ICON 1108
#define IDC_NI_ID_GROUP 1047
#define IDC_NI_NAME_LABEL 1081
#define IDC_NI_NAME 1337
#define IDC_NI_ADDRESS_LABEL 1082
#define IDC_NI_ADDRESS 1338
#define IDC_NI_HOST_LABEL 1051
#define IDC_NI_HOST 1332
#define IDC_NI_FIND 1079
#define IDC_NI_PORT_LABEL 1055
#define IDC_NI_PORT 1136
#define IDC_NI_PASSWORD_LABEL 1083
#define IDC_NI_PASSWORD 1401
#define IDC_NI_CLOUD 1050
#define IDC_NI_CLOUD_LABEL 1052
#define IDC_NI_CLOUD_NAME_LABEL 1053
#define IDC_NI_CLOUD_NAME 1333
#define IDC_NI_CONNECT 1011
#define IDC_NI_RECORDER_GROUP 1046
#define IDC_NI_RECORD_START 1324
#define IDC_NI_RECORD_STOP 1325
#define IDC_NI_RATE_LABEL 1096
#define IDC_NI_RATE 1399
#define IDC_NI_RATE_UNIT 1097
#define IDC_NI_RATE_APPLY 1026
#define IDC_NI_STATUS_GROUP 1045
#define IDC_NI_ONLINE_LABEL 1033
#define IDC_NI_ONLINE_ICON 1113
#define IDC_NI_INSYNC_LABEL 1446
#define IDC_NI_INSYNC_ICON 1447
#define IDC_NI_RECORDING_LABEL 1442
#define IDC_NI_RECORDING_ICON 1441
#define IDC_NI_NV_LABEL 1449
#define IDC_NI_NV_ICON 1443
#define IDC_NI_SAVE_NV 1088
#define IDC_NI_CLEAR_NV 1089
#define IDC_NI_STATUS_TEXT 1072
#define IDC_NI_SCAN_STATUS 1163
#define IDC_NI_LEFT_PANEL 1048
#define IDC_NI_RETRIEVE 1336
#define IDC_NI_SEND 1335
#define IDC_NI_SYNC_ALL 1340
#define IDC_NI_REBOOT 1044
#define IDC_NI_VIEW_FLASH 1339
#define IDC_NI_SPEED_TEST 1049
#define IDC_NI_SIMULATE 1080
#define IDC_NI_SIMULATE_MODE 1342
#define IDC_NI_RUNTIME_SCANNING 1398

// Pictures and icons the tab shows (the icons come from the program's
// other scripts: 2062, 2063 and 2080 with the block editors', 2075 with
// the comm-port sub-forms'; bitmap 121 with the program's own).
#define IDB_NODE_NETWORK 121
#define IDI_NODE_LOCAL 2075
#define IDI_STATE_OFF 2062
#define IDI_STATE_ON 2063
#define IDI_NODE_ERROR 2080
