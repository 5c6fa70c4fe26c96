// What the command functions share: sending one frame and the round trip
// of a command answered with an acknowledge or with data.
#pragma once

#include <cstdint>
#include <memory>

#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommandframe.h"
#include "runtime/commands/qvcommands.h"

namespace qvcmd {

// One request with the wait flag set; the result, or none.
std::unique_ptr<MBResult> send(qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs);
// Sends and checks the acknowledge.
RTStatus& ackCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                     int32_t timeoutMs, const char* name);

// A reply checked by CheckReply: the result and the verdict that points
// into it, kept together.
struct Reply {
  std::unique_ptr<MBResult> result;
  std::unique_ptr<ModbusRsp> rsp;
  const uint8_t* data() const { return rsp->GetData(); }
  int32_t length() const { return rsp->GetLength(); }
};
RTStatus& dataCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                      int32_t timeoutMs, const char* name, uint8_t expectedCode, int32_t minLength, Reply& reply);

}  // namespace qvcmd
