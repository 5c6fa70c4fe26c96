// Delivers arbitrary byte runs to the serial transport's receiver, as the
// port's receive thread would once a request is out, and checks them as
// replies: the transport's own checks (length, CRC, address, size), then
// the controller-command and register-read verdicts on what passes.
// Byte 0 is the request's address; byte 1 picks how the rest arrives: bits
// 0-1 the number of bursts (1 to 4, split evenly), bit 2 a receive error
// first, bit 3 a request that waits for no reply, bit 4 a line that falls
// quiet as soon as the receiver calls the bytes so far a whole frame (the
// rest of the burst comes as bursts of their own), bits 5-6 the request: a
// register read, a register write, a value scan whose reply length the
// caller tells (the input's length less the framing) or a value write
// answered by an acknowledge.
// Whatever comes, a reply taken is whole and from the address asked, and
// nothing left over is ever taken for the next request's reply.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qvtoolslib/commport.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commnet.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/commands/modbusrsp.h"

namespace {

class ScriptedPort : public CommPort {
 public:
  ScriptedPort(const uint8_t* bytes, size_t n, int bursts, bool errorFirst, bool quietWhenWhole)
      : bytes_(bytes), n_(n), bursts_(bursts), errorFirst_(errorFirst), quietWhenWhole_(quietWhenWhole) {}
  void Configure(const char*, int32_t, char, int32_t, int32_t, int32_t) override {}
  const char* GetConfigText() override { return "fuzz  19200-N-8-1"; }
  void ClosePort() override {}
  bool Purge() override { return true; }
  // Only the first request hears the bytes; later ones hear nothing.
  bool Write(const uint8_t*, int, const char**) override {
    if (sink_ == nullptr || written_) return true;
    written_ = true;
    if (errorFirst_) sink_->RxError(4, "Comm Line error:(80).");
    const size_t piece = n_ / static_cast<size_t>(bursts_) + 1;
    for (size_t at = 0; at < n_ && sink_ != nullptr; at += piece) burst(bytes_ + at, n_ - at < piece ? n_ - at : piece);
    return true;
  }
  void StartReceive(CommSink* sink, int, int) override { sink_ = sink; }
  void StopReceive() override { sink_ = nullptr; }
  bool SetDTR(bool) override { return true; }
  bool SetRTS(bool) override { return true; }
  const char* GetErrorText() override { return "Communication error:(fuzz)."; }

 private:
  // One burst as the receive thread reads it: the receiver judges the bytes
  // so far after each one; a quiet line ends the burst where they are whole.
  void burst(const uint8_t* bytes, size_t len) {
    while (len > 0 && sink_ != nullptr) {
      sink_->RxStarted();
      size_t k = 1;
      for (; k < len; ++k) {
        if (sink_->RxFrameWhole(bytes, static_cast<int>(k)) && quietWhenWhole_) break;
      }
      sink_->RxData(bytes, static_cast<int>(k));
      bytes += k;
      len -= k;
    }
  }

  const uint8_t* bytes_;
  size_t n_;
  int bursts_;
  bool errorFirst_;
  bool quietWhenWhole_;
  bool written_ = false;
  CommSink* sink_ = nullptr;
};

struct Request {
  uint8_t pdu[8];
  int32_t length;
};

volatile uint32_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t address = data[0];
  const int bursts = 1 + (data[1] & 3);
  const bool errorFirst = (data[1] & 4) != 0;
  const bool wait = (data[1] & 8) == 0;
  const bool quietWhenWhole = (data[1] & 16) != 0;
  const int kind = (data[1] >> 5) & 3;
  static const Request kRequests[] = {
      {{0x03, 0x00, 0x00, 0x00, 0x01}, 5},              // register read
      {{0x06, 0x00, 0x01, 0x12, 0x34}, 5},              // register write
      {{0x46, 0x04}, 2},                                // value scan
      {{0x46, 0x05, 0x01, 0x00, 0x00, 0x80, 0x3F}, 7},  // value write
  };
  const Request& request = kRequests[kind];
  int32_t replyPdu = 0;
  if (kind == 2 && size > 7) replyPdu = static_cast<int32_t>(size - 2 - 3);
  if (kind == 3) replyPdu = 2;
  CountedPtr<CommNet> net(
      newCommNetOnPort(new ScriptedPort(data + 2, size - 2, bursts, errorFirst, quietWhenWhole)));
  net->SetPort("fuzz", 19200, 0);  // no reply: no waiting
  std::unique_ptr<MBResult> r(net->SizedTransaction(address, request.pdu, request.length, wait, 0, replyPdu));
  if (!r) return 0;
  sink = sink + static_cast<uint32_t>(r->GetState()) + static_cast<uint32_t>(std::strlen(r->GetErrorText()));
  if (wait && r->GetState() == kMBComplete) {
    // Taken: whole by its CRC, from the address asked.
    if (!rtuCrcMatches(r->GetFrame(), r->GetFrameLength()) || r->GetFrame()[0] != address) std::abort();
  }
  if (r->GetState() == kMBComplete && r->GetPduLength() > 0) {
    std::unique_ptr<ModbusRsp> rsp(newModbusRsp(r->GetPdu(), r->GetPduLength()));
    if (rsp) sink = sink + rsp->GetCode() + static_cast<uint32_t>(rsp->GetLength());
    MBReadHoldingRegResponse holding(r.get());
    sink = sink + holding.GetValue(0) + static_cast<uint32_t>(holding.GetStatus());
  }
  int32_t n = 0;
  const uint8_t* last = net->GetLastResponse(n);
  for (int32_t i = 0; i < n; ++i) sink = sink + last[i];
  // The next request hears nothing: what was left of the bytes is not its reply.
  std::unique_ptr<MBResult> next(net->SizedTransaction(address, request.pdu, request.length, true, 0, replyPdu));
  if (next && next->GetState() == kMBComplete) std::abort();
  return 0;
}
