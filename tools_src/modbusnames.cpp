/*
 * Turns Modbus exception and function codes into constant texts, by table lookup with a fallback
 * for codes outside the tables.
 */
#include "qvtoolslib/mbframe.h"

namespace {

// The code is the index, so gaps keep a placeholder; removing one would shift the names after it.
const char* const kExceptionNames[] = {
    "Unknown Exception 00", "ILLEGAL FUNCTION",     "ILLEGAL DATA ADDRESS",
    "ILLEGAL DATA VALUE",   "SLAVE DEVICE FAILURE", "ACKNOWLEDGE",
    "SLAVE DEVICE BUSY",    "Unknown Exception 07", "MEMORY PARITY ERROR",
    "Unknown Exception 09", "GATEWAY PATH UNAVAILABLE", "No Responce",
};

const char* const kFunctionNames[] = {
    "Undefined Function 00", "READ_COIL",             "READ_DISCRETE_INPUT",
    "READ_HOLDING_REG",      "READ_INPUT_REG",        "WRITE_SINGLE_COIL",
    "WRITE_SINGLE_REG",      "Undefined Function 07", "Undefined Function 08",
    "Undefined Function 09", "Undefined Function 10", "Undefined Function 11",
    "Undefined Function 12", "Undefined Function 13", "Undefined Function 14",
    "Undefined Function 15", "WRITE_MULTIPLE_REG",
};

constexpr uint32_t kControllerFunction = 70;

}  // namespace

const char* modbusExceptionName(int32_t code) {
  // A negative code turns into a huge unsigned value, -1 into 4294967295, so one comparison
  // rejects both ends.
  const uint32_t c = static_cast<uint32_t>(code);
  if (c >= sizeof kExceptionNames / sizeof kExceptionNames[0]) return "Unknown Exception code";
  return kExceptionNames[c];
}

const char* modbusFunctionName(int32_t code) {
  const uint32_t c = static_cast<uint32_t>(code);
  // Tested first, since 70 lies past the table's 17 entries.
  if (c == kControllerFunction) return "QUORVEL_CMD";
  if (c >= sizeof kFunctionNames / sizeof kFunctionNames[0]) return "Unknown Function code";
  return kFunctionNames[c];
}
