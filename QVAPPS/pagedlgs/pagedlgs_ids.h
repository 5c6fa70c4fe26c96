// Resource ids of the point, link and page-name dialogs (pagedlgs.rc).
#pragma once

#define IDD_POINT_FINDER 103
#define IDD_LINK_PICKER 117
#define IDD_NEW_PAGE 159
#define IDD_TEXT_EDIT 565
#define IDD_MULTI_POINT_FINDER 568
#define IDD_PAGE_TITLE 570

// The list pictures of analog and digital blocks (images 0 and 1).
#define IDI_BLOCK_ANALOG 2160
#define IDI_BLOCK_DIGITAL 2161
// The tree's pictures are the workbench's tree strip (47 of 16 x 16).
#define IDB_SELECTOR_TREE_IMAGES 103
#define SELECTOR_TREE_IMAGE_COUNT 47
// The picture of the "Page already exists" question.
#define IDI_PAGE_EXISTS 2080

#define IDC_PD_OK 1112
#define IDC_PD_LIST 133
#define IDC_PD_CHOSEN 134
#define IDC_PD_NAME 134
#define IDC_PD_TEXT 137
#define IDC_PD_ANALOG 139
#define IDC_PD_DIGITAL 140
#define IDC_PD_LINK_TO 153
#define IDC_PD_READ_ONLY 155
#define IDC_PD_PROJECT_GROUP 165
#define IDC_PD_BLOCKS_GROUP 166
#define IDC_PD_FILTERS 167
#define IDC_PD_TREE 186
#define IDC_PD_REMOVE 1042
#define IDC_PD_ADD 1043
#define IDC_PD_BLOCKS 1054
#define IDC_PD_PAGE_NAME 1337
