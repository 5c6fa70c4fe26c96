// What the three Modbus test pages send and show, free of any window: each
// page builds its request PDUs from its settings, runs them through the
// transport it is handed and turns the replies into its output text.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "tolvik/mbtransactor.h"
#include "tolvik/tolvikfiles.h"

// A request PDU holds at most this many bytes (function code and data), what
// one Modbus frame carries.
constexpr int32_t kMbMaxRequestPdu = 253;
// Registers a read block and a write may hold.
constexpr int32_t kMbMaxReadBlock = 125;
constexpr int32_t kMbMaxWriteCount = 123;
constexpr int32_t kMbReadChunk = 64;

// A number field as typed: a whole decimal number (clamped to the int32
// range, so that a number too large stays too large), or kMbNotANumber.
constexpr int32_t kMbNotANumber = INT32_MIN;
int32_t typedNumber(const char* text);
// The number in its range, or false with "Register 65539 is out of range
// (0 to 65535)." (or "... is not a number ...").
bool checkTyped(int32_t value, const char* field, int64_t low, int64_t high, std::string& message);

// The function codes of the "Read Registers" list, by index.
int32_t readFunctionCode(int32_t index);

// "General": the function code's low byte, then the data text decoded in
// pairs. False with a message when the request would not fit one frame.
bool buildGeneralPdu(const MBGeneralSettings& s, std::vector<uint8_t>& pdu, std::string& message);
// Upper-case hexadecimal pairs without separators.
std::string hexText(const uint8_t* bytes, int32_t count);

// Outcome of a page's Send.
struct MbPageOutcome {
  bool sent = false;      // false: refused before sending (message says why)
  bool complete = false;  // the transport answered
  std::string text;       // what the response box shows
  std::string message;    // a refusal to show the user
};

// The fields of a request against what it can carry, the base applied:
// registers 0..65535 on the wire, a value within its width (typed signed or
// unsigned), a block within one frame. False with the message naming the field and its range.
bool checkReadRegisters(const MBReadRegsSettings& s, int32_t base, int32_t columns, std::string& message);
bool checkWriteRegister(const MBWriteRegSettings& s, int32_t base, std::string& message);

MbPageOutcome runGeneral(MbTransactor& t, const MBGeneralSettings& s);
// columns counts only for the display "Columns"; below 1 it is taken as 1.
MbPageOutcome runReadRegisters(MbTransactor& t, const MBReadRegsSettings& s, int32_t columns);
// The "Write Register" list: index 0 "(05) Write Single Coil" writes one
// coil (function 5: FF00 for a value other than 0, 0000 for 0) and refuses a
// number of registers above 1; any other index writes registers (function 6
// for one, 16 for several).
constexpr int32_t kMbWriteCoilIndex = 0;
MbPageOutcome runWriteRegister(MbTransactor& t, const MBWriteRegSettings& s);

// Copy to File: the text, without a terminating NUL, as the whole of the
// file; a name without extension gets ".txt". False when it cannot be
// written.
bool saveOutputText(const char* name, const std::string& text);
