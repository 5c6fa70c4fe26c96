// Resource ids of the transfer forms. Dialog 258 (the program upload and
// the re-definition jobs) is the common dialogs' upload notice
// (IDD_STARTING_UPLOAD), which carries the same controls.
#pragma once

#define IDD_UPLOAD_MULTI 555
#define IDD_FLASH_DEVICE 589

#define IDC_XFER_CLOSE 1025
#define IDC_XFER_ABORT 1026
#define IDC_XFER_UPLOADING_TEXT 1028
#define IDC_XFER_DEVICE_TEXT 1029
#define IDC_XFER_ERROR 1437
#define IDC_XFER_STATUS 1438
#define IDC_XFER_PROGRESS 1439
#define IDC_XFER_DEVICES_PROGRESS 1440
