// Resource ids of the firmware loader.
#pragma once

#define IDI_ISP_APP 1
#define IDR_ISP_OEM 102
#define IDD_ISP_MAIN 104
#define IDD_ISP_SCAN 174
#define IDD_ISP_MISMATCH 156
#define IDD_ISP_ERROR 522

// Main window.
#define IDC_ISP_HEX_GROUP 1409
#define IDC_ISP_HEX_PATH 1407
#define IDC_ISP_BROWSE 1406
#define IDC_ISP_METHOD_GROUP 1193
#define IDC_ISP_LOCAL 1109
#define IDC_ISP_GATEWAY 103
#define IDC_ISP_SERVER 105
#define IDC_ISP_VEYNET 106
#define IDC_ISP_SUBFORM 1194
#define IDC_ISP_DEVICES_GROUP 1411
#define IDC_ISP_ADDRESSES 1003
#define IDC_ISP_SCAN 1162
#define IDC_ISP_FLASH 1158
#define IDC_ISP_LOG_GROUP 1192
#define IDC_ISP_LOG 1408

// The scanning and flashing forms.
#define IDC_ISP_STATUS 1196
#define IDC_ISP_BAR 1003

// The error dialog.
#define IDC_ISP_ERROR_TEXT 2137

// The mismatch question (the controls of the common three-way question).
#define IDC_ISP_MISMATCH_TEXT 1135
#define IDC_ISP_CONTINUE 1052
#define IDC_ISP_SKIP 1051
#define IDC_ISP_STOP 1023
#define IDC_ISP_MISMATCH_ICON 1203
