// Resource ids of the web viewer dialogs (webviewerdlgs.rc).
#pragma once

// Numbers that tie the dialog resources to the code handling them. A control id has to be unique
// only within its own dialog: 1108 stands for IDC_WV_EDIT, IDC_WU_HOME and IDC_RP_USER. Change a
// number together with the resource script.
#define IDD_WEB_USER 171
#define IDD_UPDATE_WEB_VIEWER 581
#define IDD_CREATE_WEB_VIEWER 583
#define IDD_UPDATE_VIEWER_WEBSITE 584
#define IDD_WEB_USER_RESET_PASS 588

#define IDC_WV_GOTO 1094
#define IDC_WV_ADD 1106
#define IDC_WV_DELETE 1042
#define IDC_WV_EDIT 1108
#define IDC_WV_USERS 1107
#define IDC_WV_SITE 1089
#define IDC_WV_ADDRESS 1093
#define IDC_WV_PUBLISH 1041

#define IDC_WU_NAME 1030
#define IDC_WU_PASSWORD 1105
#define IDC_WU_RESET 1044
#define IDC_WU_HOME 1108

#define IDC_RP_ADMIN 1109
#define IDC_RP_USER 1108
#define IDC_RP_NEW 1110

#define IDC_UW_PASSWORD 1445
#define IDC_UW_FORGOT 1095
#define IDC_UW_CHANGE 1023

#define IDC_CW_PASSWORD 1401
#define IDC_CW_RETYPE 1092
#define IDC_CW_HOME 1038
#define IDC_CW_CONTACT 1337
#define IDC_CW_EMAIL 1064

// The bitmap of the success notices.
#define IDB_WV_SUCCESS 2063
