// The server end's writers of the SHP reply records that hold nested
// records: the device identification and the controller status. The
// controller-command handler answers with them, and the tests of the
// remote library's readers write their input with them.
#pragma once

#include <cstdint>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "qvtoolslib/pstream.h"

// The 59-byte identification record: u32 word 0, model, byte 5, major and
// minor version, u64 stamp, texts of 16, 16 and 8 bytes, extra byte, data
// ready byte and a zero.
void writeIdentRecord(pStreamW& w, const DeviceIdentRecord& ident);
// A nested CtrlStatus record (3007) of the version (100 to 103): version
// 101 adds the cycle times, 102 the non-volatile flag, 103 the recording
// interval.
void writeCtrlStatus(pStreamW& w, const CtrlStatus& status, int32_t version);
