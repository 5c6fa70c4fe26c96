// Ids of the page editor's resources: the placement cursors, the page pane
// (dialog 140) with its tool bar, the page size (102) and view (153) dialogs.
#pragma once

#define IDC_CUR_POINT 138
#define IDC_CUR_LED 158
#define IDC_CUR_TEXT 189
#define IDC_CUR_LINK 190
#define IDC_CUR_PICTURE 191
#define IDC_CUR_GRAPH 1054

#define IDD_PAGE_PANE 140
#define IDB_PAGE_TOOLBAR 1459
#define IDC_PAGE_EDITOR 128
#define IDC_PAGE_VIEWER 129
#define IDC_PAGE_TOOLBAR 1037
#define IDC_PAGE_ADJUST 174
#define IDC_PAGE_LINK_LINE 1038

#define IDD_PAGE_SIZE 102
#define IDC_SIZE_TRACK 1027
#define IDC_SIZE_OK 1112

#define IDD_VIEW_MAG 153
#define IDC_MAG_CUSTOM_EDIT 1099
#define IDC_MAG_200 1100
#define IDC_MAG_150 1101
#define IDC_MAG_100 1102
#define IDC_MAG_75 1103
#define IDC_MAG_50 1104
#define IDC_MAG_CUSTOM 1105
#define IDC_MAG_FIT 1106
#define IDC_MAG_APPLY 1011
