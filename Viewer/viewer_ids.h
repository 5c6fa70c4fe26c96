// Ids of the stand-alone viewer's resources.
#pragma once

#define IDD_VIEWER_MAIN 101
#define IDI_VIEWER 103
#define IDC_VIEWER_PAGE_LIST 1001
#define IDC_VIEWER_BUTTON1 1002
#define IDC_VIEWER_BUTTON2 1003
#define IDC_VIEWER_BUTTON3 1004
#define IDC_VIEWER_PAGE 1005
