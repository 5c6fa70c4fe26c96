// Ids of the workbench main window's templates.
#define IDD_MAINWND             128
#define IDD_MAINWND_VIEWER      567
#define IDR_MAINMENU            2093
#define IDR_MAINMENU_VIEWER     2094
// The values in this list are all distinct. A name defined twice would raise no error, because the
// preprocessor simply replaces the earlier body with the later one.
#define IDC_SPLITTER            1069
#define IDC_PANE_AREA           1073
#define IDC_PROJECT_TREE        1172
#define IDC_TREE_GROUP          1173
#define IDC_SORT_ADDRESS        1198
#define IDC_SORT_NAME           1199
#define IDC_SORT_LABEL          1200
#define ID_EDIT_CUT             2139
#define ID_EDIT_COPY            2140
#define ID_EDIT_PASTE           2141
#define ID_EDIT_DELETE          2142
