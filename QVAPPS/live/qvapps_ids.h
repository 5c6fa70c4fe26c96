// Ids of the viewer executable writer's dialog.
#pragma once

#define IDD_CREATE_VIEWER 566
#define IDC_CV_HOME 1038
#define IDC_CV_HOME_LABEL 1040
#define IDC_CV_CREATE 1041
#define IDC_CV_APP_LABEL 1042
#define IDC_CV_APP_NAME 1059
