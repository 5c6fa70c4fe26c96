// Resource ids of the probe program.
#define IDR_PROBE_TEXT   101
// The tests pass these ids as bare numbers, so a change here must be repeated in
// rc_program_test.cpp.
#define IDR_PROBE_FILE   102
#define IDR_PROBE_WORDS  103
#define IDS_PROBE_HELLO  7001
#define IDS_PROBE_TAB    7002
#define IDD_PROBE        200
#define IDC_PROBE_EDIT   1001
#define IDC_PROBE_LIST   1002
#define IDM_PROBE        300
#define IDA_PROBE        400
#define IDB_PROBE        500
#define IDI_PROBE        501
