// Resource ids of the comm-port sub-forms (commdlgs.rc). The workbench
// compiles the script with its own resources; the field programs carry
// their own variants of dialogs 154 and 559.
#pragma once

// The port box of every dialog that names a serial port (the sub-forms'
// and the field programs' variants): a list that also takes a typed path.
#define COMM_PORT_BOX_STYLE CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP

#define IDD_COMM_SERIAL 154
#define IDD_COMM_MBGATEWAY 559
#define IDD_COMM_VEYNET 560
#define IDD_COMM_SIMULATE 561
#define IDD_COMM_LARKMESH 562
#define IDD_COMM_SERVERGATEWAY 563

// The kinds' pictures. 1999 is the program's own icon (the serial line's
// picture); 2062 and 2063, the radio's states, are the workbench's
// unchecked and valid marks of the block editors' script.
#define IDI_COMM_SERIAL 1999
#define IDI_COMM_MBGATEWAY 2072
#define IDI_COMM_SIMULATE 2075
#define IDI_COMM_CLEAR_QUESTION 2076
#define IDI_COMM_VEYNET 2101
#define IDI_COMM_LARKMESH 2103
#define IDI_COMM_SERVERGATEWAY 2105
#define IDI_RADIO_NOT_JOINED 2062
#define IDI_RADIO_JOINED 2063

// Controls.
#define IDC_COMM_HOST 1002
#define IDC_COMM_BAUD 1017
#define IDC_COMM_CLEAR_MAPPING 1023
#define IDC_COMM_USER 1030
#define IDC_COMM_MONITOR 1030
#define IDC_COMM_MAC 1031
#define IDC_COMM_SEND_MAPPING 1032
#define IDC_COMM_RADIO_STATE 1033
#define IDC_COMM_DRIVER_ID 1035
#define IDC_COMM_NETWORK_ID 1036
#define IDC_COMM_KIND_ICON 1108
#define IDC_COMM_PORT 1136
#define IDC_COMM_TIMEOUT_LABEL 1139
#define IDC_COMM_TCP_PORT 1196
#define IDC_COMM_USE_TCP 1324
#define IDC_COMM_TIMEOUT 1352
#define IDC_COMM_PASSWORD 1401
