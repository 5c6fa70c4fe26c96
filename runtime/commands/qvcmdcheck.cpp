// The two reply checkers, the round trips built on them and the BCD digits.
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommands.h"
#include "runtime/commands/qvcommands_impl.h"
#include "runtime/qvnet.h"

namespace {

constexpr uint8_t kAccepted = 'A';
constexpr uint8_t kRefused = 'B';
// What a transport that handed back nothing is taken to say.
constexpr const char* kNoResult = "no result";

int32_t stateOf(MBResult* result) { return result != nullptr ? result->GetState() : kMBNotSent; }

const char* textOf(MBResult* result) {
  const char* t = result != nullptr ? result->GetErrorText() : kNoResult;
  return t != nullptr ? t : "";
}

// The verdict on a complete result's PDU; null only when memory ran out.
std::unique_ptr<ModbusRsp> parse(MBResult* result) {
  return std::unique_ptr<ModbusRsp>(newModbusRsp(result->GetPdu(), result->GetPduLength()));
}

const char* parseText(const std::unique_ptr<ModbusRsp>& rsp) {
  return rsp != nullptr ? rsp->GetErrorText() : "out of memory";
}

}  // namespace

RTStatus CheckAck(MBResult* result, const char* name) {
  RTStatus status;
  const int32_t state = stateOf(result);
  if (state == kMBBadReply) return status.Formatted(kRtBrokenReply, "%s error:%s", name, textOf(result));
  if (state != kMBComplete) return status.Formatted(kRtBadReply, "%s %s", name, textOf(result));
  std::unique_ptr<ModbusRsp> rsp = parse(result);
  if (rsp == nullptr || !rsp->IsOk()) return status.Formatted(kRtBadReply, "%s error:%s", name, parseText(rsp));
  const uint8_t code = rsp->GetCode();
  if (code == kAccepted) {
    status.SetOk();
    return status;
  }
  if (code == kRefused) return status.Formatted(kRtBadReply, "%s not accepted", name);
  return status.Formatted(kRtBadReply, "%s not acknowledged  rsp code=(%02X)", name, code);
}

RTStatus CheckReply(MBResult* result, const char* name, uint8_t expectedCode, int32_t minLength,
                    std::unique_ptr<ModbusRsp>& rsp) {
  RTStatus status;
  rsp.reset();
  const int32_t state = stateOf(result);
  if (state == kMBNotSent) return status.Formatted(kRtBusy, "%s error:%s", name, textOf(result));
  if (state == kMBBadReply) return status.Formatted(kRtBrokenReply, "%s error:%s", name, textOf(result));
  if (state != kMBComplete) return status.Formatted(kRtBadReply, "%s error:%s", name, textOf(result));
  std::unique_ptr<ModbusRsp> parsed = parse(result);
  if (parsed == nullptr || !parsed->IsOk())
    return status.Formatted(kRtBadReply, "%s error:%s", name, parseText(parsed));
  if (parsed->GetCode() != expectedCode)
    return status.Formatted(kRtBadReply, "Unexpected rsp code(%02X) for %s", parsed->GetCode(), name);
  if (parsed->GetLength() < minLength)
    return status.Formatted(kRtBadReply, "Unexpected rsp length(%d) for %s", parsed->GetLength(), name);
  status.SetOk();
  rsp = std::move(parsed);
  return status;
}

uint8_t bcdToBin(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }

uint8_t binToBcd(int32_t value) {
  const int32_t v = value & 0xFF;
  return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

namespace qvcmd {

std::unique_ptr<MBResult> send(qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs,
                               int32_t replyPduLength) {
  return std::unique_ptr<MBResult>(qvNet::Request(net, static_cast<uint8_t>(address), frame.Data(), frame.Length(),
                                                  true, timeoutMs, replyPduLength));
}

RTStatus& ackCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                     int32_t timeoutMs, const char* name) {
  std::unique_ptr<MBResult> result = send(net, address, frame, timeoutMs, kAckPduLength);
  status = CheckAck(result.get(), name);
  return status;
}

RTStatus& dataCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                      int32_t timeoutMs, const char* name, uint8_t expectedCode, int32_t minLength, Reply& reply,
                      int32_t replyPduLength) {
  reply.result = send(net, address, frame, timeoutMs, replyPduLength);
  status = CheckReply(reply.result.get(), name, expectedCode, minLength, reply.rsp);
  return status;
}

}  // namespace qvcmd
