// The small device dialogs. Each run function creates its form, runs it
// modally, reads its result and deletes it; all run on the user-interface
// thread and their runtime calls block it.
#pragma once

#include <cstdint>
#include <vector>

#include "model/defcord.h"

class ControllerRT;
class Form;
class ScanDlgParent;

// Scan modes as the chooser answers them.
enum ScanModeChoice : int { kScanModeAuto = 0, kScanModeOn = 1, kScanModeOff = 2, kScanModeCancelled = 3 };

// The scanning form (dialog 173) over owner's processDevice, called with
// operation every third 50 ms tick until it returns false or "Stop" is
// pressed; caption is the form's title. It holds the window of parent, the
// form whose batch it steps.
void runScanningForm(Form* parent, ScanDlgParent* owner, const char* caption, int operation);
// The ticks counted by the scanning forms since the last step (one counter
// for all of them, 0 at program start).
int scanningFormTicks();

// "Set Scan Mode" (556): a ScanModeChoice.
int runSetScanMode(Form* parent);

// "Device Date and Time" (551) over the devices' DefCords (copied): the
// clock of the one device is read, the chosen time written to every device.
void runDateTimeForm(Form* parent, ControllerRT* runtime, const std::vector<DefCord>& devices);

// "Set Baud Rate" (571) for the device at cord (its Modbus address is the
// device's).
void runSetBaudRate(Form* parent, ControllerRT* runtime, DefCord cord);
// The program-wide rate index (0 "9600" to 4 "115000"; 1 at start),
// replaced by every successful "Set".
int32_t& baudRateIndex();

// "Set Password" (259): previous (16 bytes) in and out, newPassword (16
// bytes) out, both copied back (at most 15 characters) in any case;
// useDefined out; showUseDefined shows the "Use Defined Password" box.
// False when cancelled.
bool runSetPassword(Form* parent, char* previous, char* newPassword, bool* useDefined, bool showUseDefined);

// "Get Password" (549): password (16 bytes) in and out, the typed text (at
// most 15 characters) copied back in any case. True on "Ok".
bool runGetPassword(Form* parent, char* password);
