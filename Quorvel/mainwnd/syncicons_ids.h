// The icons of the definition synchronisation questions (qvstudio_sync.rc);
// the serial comm's is the program's own icon (1999), a comm on any other
// port shows the network-port picture 2072 of the comm sub-forms
// (commDlgs/commdlgs.rc), the same picture their gateway form shows.
#pragma once

#define IDI_SYNC_DEVICE_DEZAR 2050
#define IDI_SYNC_COMM_OTHER 2072
#define IDI_SYNC_CONTROLLER 2081
#define IDI_SYNC_DEVICE_MODULE 2082
#define IDI_SYNC_DEVICE_THERMOSTAT 2086
#define IDI_SYNC_DEVICE_METER 2093
#define IDI_SYNC_DEVICE_VURED 2096
#define IDI_SYNC_DEVICE_ROVAN 2102
