// Resource ids of the multi-device flashing forms: the comm flashing form
// (dialog 531) and the view of a running job (dialog 532), comflash.rc.
#pragma once

#define IDD_COM_FLASH 531
#define IDD_VIEW_FLASH 532

#define IDC_CF_ROW0_EDIT 1407
#define IDC_CF_ROW0_BROWSE 1406
#define IDC_CF_ROW0_LABEL 1416
#define IDC_CF_HEX_GROUP 1409
#define IDC_CF_FLASH 1158
#define IDC_CF_STATUS_GROUP 1410
#define IDC_CF_STATUS 1196
#define IDC_CF_DEVICE_LABEL 1440
#define IDC_CF_DEVICE_BAR 1003
#define IDC_CF_DEVICE_PERCENT 1443
#define IDC_CF_JOB_LABEL 1441
#define IDC_CF_JOB_BAR 1004
#define IDC_CF_JOB_PERCENT 1444
#define IDC_CF_LOG_GROUP 1411
#define IDC_CF_LOG 1408
#define IDC_CF_STOP 3
#define IDC_CF_CLOSE 2
