// Resource ids of the small device dialogs: the scanning form, the scan-mode
// chooser, the device date and time, the baud rate and the two password
// forms.
#pragma once

#define IDD_SCANNING 173
#define IDD_SET_PASSWORD 259
#define IDD_GET_PASSWORD 549
#define IDD_DEVICE_DATETIME 551
#define IDD_SET_SCANMODE 556
#define IDD_SET_BAUDRATE 571

// 173
#define IDC_SCAN_MESSAGE 1195
#define IDC_SCAN_PROGRESS 1196
// 556
#define IDC_SCANMODE_NOTE 1010
#define IDC_SCANMODE_NOTE_AUTO 1011
#define IDC_SCANMODE_NOTE_ON 1013
#define IDC_SCANMODE_NOTE_OFF 1014
#define IDC_SCANMODE_COMBO 1015
#define IDC_SCANMODE_APPLY 1112
// 551
#define IDC_DT_WRITE 3
#define IDC_DT_READ_DEVICE 4
#define IDC_DT_READ_COMPUTER 5
#define IDC_DT_TIME 1422
#define IDC_DT_CALENDAR 1424
// 571
#define IDC_BAUD_SET 1011
#define IDC_BAUD_RATE 1057
#define IDC_BAUD_COM1 1058
#define IDC_BAUD_COM2 1059
// 259
#define IDC_PWD_NEW 1063
#define IDC_PWD_USE_DEFINED 1324
#define IDC_PWD_PREVIOUS 1444
// 549
#define IDC_PWD_OK 1011
#define IDC_PWD_TEXT 1445
