/*
 * Turns a controller's stamps and a status record into the in-sync verdict and the text of the
 * identification tab. Stamps are read as little-endian words and added modulo 2^64, so the order
 * of the comms does not affect the sum. The verdict compares these sums with those in the status,
 * while the text is built from the status alone.
 */
#include "Quorvel/nodepane/nodestatus.h"

#include <cstdio>

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

namespace {

// Shifting in byte 7 first leaves p[0] lowest on any host: bytes 01 02 followed by zeros give
// 0x0201, or 513.
uint64_t loadWordLE(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

uint64_t stampHalvesSum(const uint8_t stamp[16]) { return loadWordLE(stamp) + loadWordLE(stamp + 8); }

uint64_t controllerStampWord(ControllerDef* controller) {
  uint8_t stamp[16] = {};
  controller->getStamp(stamp);
  return loadWordLE(stamp);
}

uint64_t projectConfigSum(ControllerDef* controller) {
  uint8_t stamp[16] = {};
  uint64_t sum = stampHalvesSum(controller->getStamp(stamp));
  for (int32_t i = 0; i < controller->commCount(); ++i) {
    CommDef* comm = controller->getCommAt(i);
    if (comm == nullptr) continue;
    sum += comm->sumOverDevices();
    sum += stampHalvesSum(comm->getStamp(stamp));
  }
  return sum;
}

bool nodeInSync(ControllerDef* controller, const CtrlStatus& status, bool local) {
  if (projectConfigSum(controller) != status.configSum) return false;
  if (local) return true;
  uint8_t stamp[16] = {};
  return stampHalvesSum(controller->getStamp(stamp)) == status.ncValue;
}

std::string serverStatusText(const CtrlStatus& status, bool local) {
  char when[600];
  formatToBuffer(when, sizeof when, "%s %s", fileTimeToLocalDateText(status.time),
                 fileTimeToLocalTimeText(status.time));
  char text[1400];
  // The version is printed only if byte 255 is zero, which guarantees that %s stops inside the
  // field; otherwise it stays blank.
  formatToBuffer(text, sizeof text, "Server Ver.: %s\r\nNumber of connections: %d/%d\r\nTime and Date: %s\r\n",
                 status.versionText[255] == 0 ? status.versionText : "", static_cast<int>(status.ncField1), static_cast<int>(status.ncField2), when);
  std::string out = text;
  // The local runtime reports no task memory: only a network controller's
  // count means anything.
  if (!local && status.ncField4 < kLowTaskMemory) {
    formatToBuffer(text, sizeof text,
                   "Warnning Task(%d::%s) ran on low mem( %d Bytes )\r\nThis is could lead to an unexpected system "
                   "reboot.\r\n",
                   static_cast<int>(status.ncField3), status.ncName[63] == 0 ? status.ncName : "", static_cast<int>(status.ncField4));
    out += text;
  }
  return out;
}
