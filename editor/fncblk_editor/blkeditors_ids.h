// Resource ids of the block editor dialogs, of the controls named in the
// code and of their pictures; read by the resource script and by the code.
#pragma once

#define IDD_AI_EDITOR 119
#define IDD_AO_EDITOR 121
#define IDD_CLK_EDITOR 123
#define IDD_CTR_EDITOR 129
#define IDD_DI_EDITOR 130
#define IDD_DO_EDITOR 133
#define IDD_DV_EDITOR 134
#define IDD_FX_EDITOR 135
#define IDD_LVD_EDITOR 141
#define IDD_PID_EDITOR 145
#define IDD_PUL_EDITOR 147
#define IDD_PWM_EDITOR 148
#define IDD_RAV_EDITOR 149
#define IDD_RDV_EDITOR 150
#define IDD_SYS_EDITOR 157
#define IDD_PIR_EDITOR 175
#define IDD_SEL_EDITOR 179
#define IDD_TST_EDITOR 180
#define IDD_SELD_EDITOR 181
#define IDD_AND_EDITOR 182
#define IDD_OR_EDITOR 183
#define IDD_DLY_EDITOR 184
#define IDD_TBL_EDITOR 185
#define IDD_DSP_EDITOR 202
#define IDD_WV_EDITOR 217
#define IDD_WFV_EDITOR 218
#define IDD_TXT_EDITOR 220
#define IDD_SCAN_EDITOR 221
#define IDD_FXD_EDITOR 534
#define IDD_RTC_EDITOR 538
#define IDD_SNP_EDITOR 539
#define IDD_AV_EDITOR 554
#define IDD_SCH_EDITOR 569
#define IDD_CI_EDITOR 572
#define IDD_FI_EDITOR 573
#define IDD_WAV_EDITOR 574
#define IDD_WDV_EDITOR 575
#define IDD_EM_EDITOR 576
#define IDD_LCDADMIN_EDITOR 586
#define IDD_LCDBRIGHTNESS_EDITOR 587

// Pictures of the picture check boxes: unchecked / checked.
#define IDB_EDGE_FALL 105       // 50 x 24
#define IDB_EDGE_RISE 106       // 50 x 24
#define IDB_OUTPUT_OFF 195      // 48 x 48
#define IDB_OUTPUT_ON 196       // 48 x 48
#define IDB_CONTACT_OPEN 208    // 68 x 53
#define IDB_CONTACT_CLOSED 209  // 68 x 53
#define IDB_CLOCK_DAYS 246      // 224 x 16, seven weekday buttons
#define IDB_DIGITAL_OFF 1404    // 23 x 23, beside digital sources
#define IDB_CHECK_ON 1405       // 23 x 23
#define IDB_ANALOG_OFF 1406     // 23 x 23, beside analog sources
#define IDB_SHAPE_ONE 1446      // 50 x 24
#define IDB_SHAPE_TWO 1447      // 50 x 24
#define IDB_ACTION_REVERSE 1448 // 48 x 48
#define IDB_ACTION_DIRECT 1449  // 48 x 48

// Controls every block dialog shares.
#define IDC_BLK_CLOSE 1025
#define IDC_BLK_FLOAT32 1058
#define IDC_BLK_INT16 1059
#define IDC_BLK_REGISTER 1079
#define IDC_BLK_FORMAT 1080
#define IDC_BLK_SCALE_HIGH 1081
#define IDC_BLK_SCALE_LOW 1082
#define IDC_BLK_NAME 1083
#define IDC_BLK_UNITS 1084
#define IDC_BLK_BROADCASTS 1210
#define IDC_BLK_MANUAL 1211
#define IDC_BLK_DESCRIPTION 1464
#define IDC_BLK_HELP 2143

// The table, text, snapshot and e-mail fields.
#define IDC_TBL_APPLY 1011
#define IDC_TBL_POINTS 1230
#define IDC_TXT_USE_DEFAULT 1012
#define IDC_TXT_DEFAULT_LIST 1026
#define IDC_TXT_LIST 1371
#define IDC_SNP_MAX_RECORDS 1455
#define IDC_SNP_POINTS 1459
#define IDC_EM_MESSAGE 1064
#define IDC_EM_TITLE 1065
#define IDC_EM_TO 1077

// The weather value and weather forecast fields.
#define IDC_WEATHER_UPDATED 1063
#define IDC_FORECAST_DAY 1026
#define IDC_WEATHER_ITEM 1348
#define IDC_WEATHER_LOCATION 1349
#define IDC_WEATHER_VALIDATE 1350
#define IDC_WEATHER_LOGO 1361
#define IDC_WEATHER_ICON 1448
#define IDC_WEATHER_VALUE 1449
#define IDC_FORECAST_VALUE 1450

// The weather editors' validation icons and the weather service's logo.
#define IDI_WEATHER_UNCHECKED 2062
#define IDI_WEATHER_VALID 2063
#define IDI_WEATHER_ERROR 2080
#define IDB_WEATHER_LOGO 1443
