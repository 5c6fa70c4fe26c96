// What the command functions share: sending one frame and the round trip
// of a command answered with an acknowledge or with data.
#pragma once

#include <cstdint>
#include <memory>

#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommandframe.h"
#include "runtime/commands/qvcommands.h"

namespace qvcmd {

// The reply PDU of an acknowledge: 0x46 and 'A' or 'B'.
constexpr int32_t kAckPduLength = 2;

// One request with the wait flag set; the result, or none. replyPduLength:
// the reply PDU's length when the request tells it (0: not known).
std::unique_ptr<MBResult> send(qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs,
                               int32_t replyPduLength = 0);
// The checkers' words for what the reader made of a result: CheckAck's
// and CheckReply's texts.
RTStatus wordAck(QVReplyStatus read, MBResult* result, const std::unique_ptr<ModbusRsp>& rsp, const char* name);
RTStatus wordReply(QVReplyStatus read, MBResult* result, const std::unique_ptr<ModbusRsp>& rsp, const char* name,
                   uint8_t expectedCode, int32_t minLength);

// Sends and reads the reply, for the caller to word.
QVReply& ask(qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs, int32_t replyPduLength,
             QVReply& reply);
// Sends and checks the acknowledge.
RTStatus& ackCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                     int32_t timeoutMs, const char* name);

// Sends and checks the reply as CheckReply does; on success reply holds it.
RTStatus& dataCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs,
                      const char* name, QVReplyCode expectedCode, int32_t minLength, QVReply& reply,
                      int32_t replyPduLength = 0);

}  // namespace qvcmd
