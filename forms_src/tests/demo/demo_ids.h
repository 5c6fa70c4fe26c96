// Resource ids of the forms demonstration program.
#pragma once

// The workbench's main window (dialog 128, menu 2094).
#define IDD_DEMO_MAIN 128
#define IDM_DEMO_MAIN 2094
#define IDC_TREE 1172
#define IDC_TREE_GROUP 1173
#define IDC_PANE_AREA 1073
#define IDC_SPLITTER 1069
#define IDC_SORT_ADDRESS 1198
#define IDC_SORT_NAME 1199
#define IDC_SORT_LABEL 1200

#define IDI_DEMO 101

#define IDD_DEMO_SETTINGS 300
#define IDC_DEMO_NAME 1001
#define IDC_DEMO_BAUD 1002
#define IDC_DEMO_ENABLED 1003
#define IDC_DEMO_STATUS 1004

#define IDD_DEMO_ABOUT 302
#define IDC_DEMO_ABOUT_TEXT 1010

#define CMD_NEW_PROJECT 40009
#define CMD_OPEN_PROJECT 40013
#define CMD_EXIT 40014
#define CMD_ABOUT 40023
