// Resource ids of the wrapper tests.
#pragma once

#define IDB_GREEN 3101
#define IDB_GREEN2 3102
#define IDI_PROBE 3103
#define IDI_PROBE2 3104
#define IDI_RED 3105
#define IDI_CORNER 3106
