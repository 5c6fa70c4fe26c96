// Delivers arbitrary byte runs to the serial transport's receiver, as the
// port's receive thread would once a request is out, and checks them as
// replies: the transport's own checks (length, CRC, address, size), then
// the controller-command and register-read verdicts on what passes.
// Byte 0 is the request's address; byte 1 picks how the rest arrives: bits
// 0-1 the number of bursts (1 to 4, split evenly), bit 2 a receive error
// first, bit 3 a request that waits for no reply.
#include <cstdint>
#include <cstring>
#include <memory>

#include "qvtoolslib/commport.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commnet.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/commands/modbusrsp.h"

namespace {

class ScriptedPort : public CommPort {
 public:
  ScriptedPort(const uint8_t* bytes, size_t n, int bursts, bool errorFirst)
      : bytes_(bytes), n_(n), bursts_(bursts), errorFirst_(errorFirst) {}
  void Configure(const char*, int32_t, char, int32_t, int32_t, int32_t) override {}
  const char* GetConfigText() override { return "fuzz  19200-N-8-1"; }
  void ClosePort() override {}
  bool Purge() override { return true; }
  bool Write(const uint8_t*, int, const char**) override {
    if (sink_ == nullptr) return true;
    if (errorFirst_) sink_->RxError(4, "Comm Line error:(80).");
    const size_t piece = n_ / static_cast<size_t>(bursts_) + 1;
    for (size_t at = 0; at < n_ && sink_ != nullptr; at += piece) {
      const size_t len = n_ - at < piece ? n_ - at : piece;
      sink_->RxStarted();
      sink_->RxData(bytes_ + at, static_cast<int>(len));
    }
    return true;
  }
  void StartReceive(CommSink* sink, int, int) override { sink_ = sink; }
  void StopReceive() override { sink_ = nullptr; }
  bool SetDTR(bool) override { return true; }
  bool SetRTS(bool) override { return true; }
  const char* GetErrorText() override { return "Communication error:(fuzz)."; }

 private:
  const uint8_t* bytes_;
  size_t n_;
  int bursts_;
  bool errorFirst_;
  CommSink* sink_ = nullptr;
};

volatile uint32_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t address = data[0];
  const int bursts = 1 + (data[1] & 3);
  const bool errorFirst = (data[1] & 4) != 0;
  const bool wait = (data[1] & 8) == 0;
  CountedPtr<CommNet> net(newCommNetOnPort(new ScriptedPort(data + 2, size - 2, bursts, errorFirst)));
  net->SetPort("fuzz", 19200, 0);  // no reply: no waiting
  const uint8_t read[] = {0x03, 0x00, 0x00, 0x00, 0x01};
  std::unique_ptr<MBResult> r(net->Transaction(address, read, sizeof read, wait, 0));
  if (!r) return 0;
  sink = sink + static_cast<uint32_t>(r->GetState()) + static_cast<uint32_t>(std::strlen(r->GetErrorText()));
  if (r->GetState() == kMBComplete && r->GetPduLength() > 0) {
    std::unique_ptr<ModbusRsp> rsp(newModbusRsp(r->GetPdu(), r->GetPduLength()));
    if (rsp) sink = sink + rsp->GetCode() + static_cast<uint32_t>(rsp->GetLength());
    MBReadHoldingRegResponse holding(r.get());
    sink = sink + holding.GetValue(0) + static_cast<uint32_t>(holding.GetStatus());
  }
  int32_t n = 0;
  const uint8_t* last = net->GetLastResponse(n);
  for (int32_t i = 0; i < n; ++i) sink = sink + last[i];
  return 0;
}
