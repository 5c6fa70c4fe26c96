// Ids of the workbench's resources and of the main window's controls.
#pragma once

// Each number must match the one in the resource it names; changed here alone, the lookup misses
// or finds another resource.
#define IDB_TREE_IMAGES         103
#define IDR_OEM_CONFIG          124
#define IDD_MAINWND             128
#define IDD_ABOUT               177
#define IDD_START_PAGE          201
#define IDD_PROJECT_PANE        528
#define IDB_ABOUT               255
#define IDD_MAINWND_VIEWER      567
#define IDI_APP_DEFAULT         1999
#define IDI_ABOUT_SMALL         2068
#define IDI_APP_OEM             2073
#define IDR_MAINMENU            2093
#define IDR_MAINMENU_VIEWER     2094

// Control ids need to differ only within one dialog, which is why 1040 can serve both IDC_PRJ_ICON
// and IDC_MULTI_LIST.
#define IDC_ABOUT_NAME          1024
#define IDC_ABOUT_ICON          1201
#define IDC_ABOUT_HIDDEN_TEXT   1202
#define IDC_ABOUT_DEVELOPED_BY  1204
#define IDC_ABOUT_PICTURE       1215

#define IDC_START_LIST          1237
#define IDC_START_OPEN          1239
#define IDC_START_GROUP         1240

// ProjectDlgImpl traces ids as plain numbers, so this block is the key to its trace: id=1013 is
// IDC_PRJ_APPLY.
#define IDC_PRJ_SCAN_MODE       1008
#define IDC_PRJ_APPLY           1013
#define IDC_PRJ_ICON            1040
#define IDC_PRJ_SIMULATE        1331
#define IDC_PRJ_SAVE            1332
#define IDC_PRJ_NAME            1339
#define IDC_PRJ_PASSWORD        1401
#define IDC_PRJ_PW_CLEAR        1402
#define IDC_PRJ_PW_SET          1403
#define IDC_PRJ_VERSION         1404
#define IDC_PRJ_DATE            1405

#define IDC_SPLITTER            1069
#define IDC_PANE_AREA           1073
#define IDC_PROJECT_TREE        1172
#define IDC_TREE_GROUP          1173
#define IDC_SORT_ADDRESS        1198
#define IDC_SORT_NAME           1199
#define IDC_SORT_LABEL          1200

// Command ids start at 40000, clear of the control ids. The run has gaps (40016, 40019, 40020) and
// is not grouped by purpose, so give a new command a number not used below.
#define ID_CREATE_VIEWER_EXE    40000
#define ID_NEW_PAGE             40001
#define ID_RENAME_PAGE          40002
#define ID_CLOSE_PROJECT        40003
#define ID_SAVE_PROJECT         40004
#define ID_SAVE_PROJECT_AS      40005
#define ID_DUPLICATE_PAGE       40006
#define ID_DELETE_ITEM          40007
#define ID_PASTE_ITEM           40008
#define ID_NEW_PROJECT          40009
#define ID_CUT_ITEM             40010
#define ID_DELETE_PAGE          40011
#define ID_ADD_DEVICES          40012
#define ID_OPEN_PROJECT         40013
#define ID_EXIT                 40014
#define ID_EDIT_PAGE_TITLE      40015
#define ID_DELETE_DEVICE        40017
#define ID_CREATE_VIEWER_SITE   40018
#define ID_COPY_MULTI_DEVICES   40021
#define ID_HELP_CONTENTS        40022
#define ID_ABOUT                40023
#define ID_SORT_BY_NAME         40024
#define ID_SORT_BY_ADDRESS      40025
#define ID_QUICK_START          40026
#define ID_EXPORT_MODBUS        40027
#define ID_CUT_DEVICE           40036
#define ID_COPY_DEVICE          40037
#define ID_PASTE_DEVICE         40039
#define ID_EXPORT_BLOCKS        40040
#define ID_PRINT_PROGRAM        40047
#define ID_EXPORT_PROGRAM       40056
// These four lie outside the 40000 block, so a range test on that block would miss them.
#define ID_EDIT_CUT             2139
#define ID_EDIT_COPY            2140
#define ID_EDIT_PASTE           2141
#define ID_EDIT_DELETE          2142

// The device commands' dialogs: Add Comm (523), Add Device (105) and Apply
// Multi-Device (122), with the pictures of the comm kinds and device types.
#define IDD_ADD_DEVICE          105
#define IDD_APPLY_MULTI         122
#define IDD_ADD_COMM            523
// AddChoiceForm uses the list, picture, accept and cancel ids for both Add Comm and Add Device, so
// both templates must carry the same four numbers. Only Add Device handles the addresses field.
#define IDC_ADD_LIST            1001
#define IDC_ADD_PICTURE         1002
#define IDC_ADD_ADDRESSES       1003
#define IDC_ADD_ACCEPT          1004
#define IDC_ADD_CANCEL          5
// Used by ApplyMultiForm alone; it has no cancel id of its own and closes on kIdCancel.
#define IDC_MULTI_APPLY         1011
#define IDC_MULTI_LIST          1040
#define IDC_MULTI_OPTION        1197
#define IDC_MULTI_TITLE         1212
// The numbers don't follow the device types: type 8 is 108, but type 16 is 110, type 10 is 111 and
// type 9 is 112. devicePictureOf therefore maps each type by hand.
#define IDB_DEV_IO              107
#define IDB_DEV_TYPE8           108
#define IDB_DEV_TYPE16          110
#define IDB_DEV_TYPE10          111
#define IDB_DEV_TYPE9           112
#define IDB_DEV_TYPE13          113
// Shared by the Modbus gateway line of Add Comm and by device type 14.
#define IDB_COMM_GATEWAY        114
// Stands for both types 15 and 18.
#define IDB_DEV_THERMOSTAT      116
#define IDB_DEV_TYPE17          117
#define IDB_DEV_TYPE19          118
#define IDB_COMM_RS485          119
#define IDB_COMM_VEYNET         120
#define IDB_COMM_NODE           121
#define IDB_COMM_LARK           1457
#define IDB_COMM_SERVER_GATEWAY 1458
// A further device type needs a picture id here, a case in devicePictureOf and a higher
// kLastDeviceType; without the last, offeredDeviceTypes drops it.
#define IDB_DEV_TYPE20          1460
#define IDB_DEV_TYPE21          1462
#define IDB_DEV_TYPE22          1464
