// The one reader of controller replies, the two checkers that word it, the
// round trips built on them and the BCD digits.
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommands.h"
#include "runtime/commands/qvcommands_impl.h"
#include "runtime/qvnet.h"

namespace {

// What a transport that handed back nothing is taken to say.
constexpr const char* kNoResult = "no result";

// Never returns null, so the result can go straight to a %s.
const char* textOf(MBResult* result) {
  const char* t = result != nullptr ? result->GetErrorText() : kNoResult;
  return t != nullptr ? t : "";
}

// A null verdict on a completed transaction means newModbusRsp could not allocate it. Otherwise
// the text lives inside rsp and goes when rsp does.
const char* parseText(const std::unique_ptr<ModbusRsp>& rsp) {
  return rsp != nullptr ? rsp->GetErrorText() : "out of memory";
}

}  // namespace

// Sorts the transport's state first and parses the PDU only of a complete transaction. Clearing
// rsp at the start keeps a verdict from an earlier reply from being taken for this one. The new
// verdict points into the PDU of result, so result must outlive it.
QVReplyStatus readQVReply(MBResult* result, std::unique_ptr<ModbusRsp>& rsp) {
  rsp.reset();
  if (result == nullptr) return QVReplyStatus::kNoResult;
  switch (result->GetState()) {
    case kMBComplete:
      break;
    case kMBNotSent:
      return QVReplyStatus::kNotSent;
    case kMBBadReply:
      return QVReplyStatus::kBroken;
    case kMBLineBusy:
      return QVReplyStatus::kLineBusy;
    default:
      return QVReplyStatus::kFailed;
  }
  rsp.reset(newModbusRsp(result->GetPdu(), result->GetPduLength()));
  // On kInvalid rsp is kept, since its text is what the wording functions report.
  return rsp != nullptr && rsp->IsOk() ? QVReplyStatus::kOk : QVReplyStatus::kInvalid;
}

// An invalid reply came over a completed transaction, so the reason is in the verdict and not in
// the result.
const char* QVReply::Text() const { return status == QVReplyStatus::kInvalid ? parseText(rsp) : textOf(result.get()); }

RTStatus CheckAck(MBResult* result, const char* name) {
  std::unique_ptr<ModbusRsp> rsp;
  return qvcmd::wordAck(readQVReply(result, rsp), result, rsp, name);
}

// The caller gets a verdict only together with an OK status; its data is still read from result.
RTStatus CheckReply(MBResult* result, const char* name, uint8_t expectedCode, int32_t minLength,
                    std::unique_ptr<ModbusRsp>& rsp) {
  const RTStatus status = qvcmd::wordReply(readQVReply(result, rsp), result, rsp, name, expectedCode, minLength);
  if (!status.IsOk()) rsp.reset();
  return status;
}

// Each nibble is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
uint8_t bcdToBin(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }

// Two digits hold 0 to 99: 59 becomes 0x59. cmdWriteClock brings the year into range first: (2024
// + 48) % 256 = 24, sent as 0x24.
uint8_t binToBcd(int32_t value) {
  const int32_t v = value & 0xFF;
  return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

namespace qvcmd {

// Past the three tests of read the status is kOk, which readQVReply gives only with a non-null
// rsp, so rsp can be dereferenced.
RTStatus wordAck(QVReplyStatus read, MBResult* result, const std::unique_ptr<ModbusRsp>& rsp, const char* name) {
  RTStatus status;
  if (read == QVReplyStatus::kBroken) return status.Formatted(kRtBrokenReply, "%s error:%s", name, textOf(result));
  if (read == QVReplyStatus::kInvalid) return status.Formatted(kRtBadReply, "%s error:%s", name, parseText(rsp));
  if (read != QVReplyStatus::kOk) return status.Formatted(kRtBadReply, "%s %s", name, textOf(result));
  const uint8_t code = rsp->GetCode();
  if (code == static_cast<uint8_t>(QVReplyCode::kAccepted)) {
    status.SetOk();
    return status;
  }
  if (code == static_cast<uint8_t>(QVReplyCode::kRefused))
    return status.Formatted(kRtBadReply, "%s not accepted", name);
  return status.Formatted(kRtBadReply, "%s not acknowledged  rsp code=(%02X)", name, code);
}

// Unlike wordAck, this tells a request that got no result or was not sent (kRtBusy) and a busy
// line (kRtLineBusy) from a bad reply, so callers can react to each by its code.
RTStatus wordReply(QVReplyStatus read, MBResult* result, const std::unique_ptr<ModbusRsp>& rsp, const char* name,
                   uint8_t expectedCode, int32_t minLength) {
  RTStatus status;
  switch (read) {
    case QVReplyStatus::kOk:
      break;
    case QVReplyStatus::kNoResult:
    case QVReplyStatus::kNotSent:
      return status.Formatted(kRtBusy, "%s error:%s", name, textOf(result));
    case QVReplyStatus::kBroken:
      return status.Formatted(kRtBrokenReply, "%s error:%s", name, textOf(result));
    case QVReplyStatus::kFailed:
      return status.Formatted(kRtBadReply, "%s error:%s", name, textOf(result));
    case QVReplyStatus::kLineBusy:
      return status.Formatted(kRtLineBusy, "%s error:%s", name, textOf(result));
    case QVReplyStatus::kInvalid:
      return status.Formatted(kRtBadReply, "%s error:%s", name, parseText(rsp));
  }
  // The code is tested before the length, so a reply to another command is reported as such even
  // when it is also short.
  if (rsp->GetCode() != expectedCode)
    return status.Formatted(kRtBadReply, "Unexpected rsp code(%02X) for %s", rsp->GetCode(), name);
  // minLength counts the data after the two header bytes: the 49 of an ident scan needs a PDU of
  // at least 51.
  if (rsp->GetLength() < minLength)
    return status.Formatted(kRtBadReply, "Unexpected rsp length(%d) for %s", rsp->GetLength(), name);
  status.SetOk();
  return status;
}

// Takes ownership of the raw result at once, so it is freed on every path of the callers. Only the
// low byte of address is sent.
std::unique_ptr<MBResult> send(qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs,
                               int32_t replyPduLength) {
  return std::unique_ptr<MBResult>(qvNet::Request(net, static_cast<uint8_t>(address), frame.Data(), frame.Length(),
                                                  true, timeoutMs, replyPduLength));
}

// Result and verdict are stored together because the verdict points into the result's PDU. A reply
// object can be used again: both are replaced.
QVReply& ask(qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs, int32_t replyPduLength,
             QVReply& reply) {
  reply.result = send(net, address, frame, timeoutMs, replyPduLength);
  reply.status = readQVReply(reply.result.get(), reply.rsp);
  return reply;
}

RTStatus& ackCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                     int32_t timeoutMs, const char* name) {
  QVReply reply;
  ask(net, address, frame, timeoutMs, kAckPduLength, reply);
  status = wordAck(reply.status, reply.result.get(), reply.rsp, name);
  return status;
}

// The reply belongs to the caller, who reads the data after this returns. Check the status first:
// unlike CheckReply, a wrong code or a short length leaves the verdict in reply.
RTStatus& dataCommand(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs,
                      const char* name, QVReplyCode expectedCode, int32_t minLength, QVReply& reply,
                      int32_t replyPduLength) {
  ask(net, address, frame, timeoutMs, replyPduLength, reply);
  status = wordReply(reply.status, reply.result.get(), reply.rsp, name, static_cast<uint8_t>(expectedCode), minLength);
  return status;
}

}  // namespace qvcmd
