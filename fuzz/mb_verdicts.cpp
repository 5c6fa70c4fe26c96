// Drives the reply checkers with arbitrary replies: the controller-command
// verdict, the message readers and every standard-function verdict with
// their values, and the reader
// of a status record's wire form. The first byte picks the result's state
// (mostly complete), the next four the register and value of the writes;
// the rest is the reply PDU, and also a status record.
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/controllerrt.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/pstream.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/commands/modbusrsp.h"

namespace {

class FuzzResult : public MBResult {
 public:
  FuzzResult(int32_t state, const uint8_t* pdu, int32_t n) : state_(state), pdu_(pdu), n_(n) {}
  const uint8_t* GetFrame() override { return pdu_; }
  int32_t GetFrameLength() override { return n_; }
  int32_t GetTransactionId() override { return 1; }
  int32_t GetHeaderField() override { return 0; }
  const uint8_t* GetPdu() override { return n_ > 0 ? pdu_ : nullptr; }
  int32_t GetPduLength() override { return n_; }
  int32_t GetState() override { return state_; }
  const char* GetErrorText() override { return "fuzz"; }

 private:
  int32_t state_;
  const uint8_t* pdu_;
  int32_t n_;
};

volatile uint32_t sink;

void consume(MBResponse& r) {
  sink = sink + static_cast<uint32_t>(r.GetStatus()) + static_cast<uint32_t>(std::strlen(r.GetErrorText()));
  for (int32_t i = -1; i < 20; ++i) sink = sink + r.GetValue(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 4096) return 0;
  const int32_t state = data[0] < 200 ? 1 : 1 + data[0] % 6;
  const auto reg = static_cast<uint16_t>(data[1] << 8 | data[2]);
  const auto value = static_cast<int16_t>(data[3] << 8 | data[4]);
  // A copy of exactly the reply bytes, so a read past them is caught.
  const auto n = static_cast<int32_t>(size - 5);
  std::unique_ptr<uint8_t[]> pdu(new uint8_t[static_cast<size_t>(n > 0 ? n : 1)]);
  if (n > 0) std::memcpy(pdu.get(), data + 5, static_cast<size_t>(n));

  std::unique_ptr<ModbusRsp> rsp(newModbusRsp(pdu.get(), n));
  if (rsp) {
    sink = sink + rsp->IsOk() + rsp->GetCode() + static_cast<uint32_t>(std::strlen(rsp->GetErrorText()));
    const uint8_t* d = rsp->GetData();
    for (int32_t i = 0; d != nullptr && i < rsp->GetLength(); ++i) sink = sink + d[i];
  }

  for (uint8_t f : {kMBReadCoils, kMBReadDiscreteInputs, kMBReadHoldingRegs, kMBReadInputRegs}) {
    const MBReadReply r = mbReadReply(f, pdu.get(), n);
    for (int32_t i = -1; i < 20; ++i) sink = sink + r.reg(i) + static_cast<uint32_t>(r.bit(i));
  }
  for (uint8_t f : {kMBWriteSingleCoil, kMBWriteSingleReg, kMBWriteMultipleCoils, kMBWriteMultipleRegs}) {
    const MBWriteReply w = mbWriteReply(f, pdu.get(), n);
    sink = sink + w.address + w.value + static_cast<uint32_t>(w.status);
  }

  FuzzResult result(state, pdu.get(), n);
  MBReadCoilRegResponse coil(&result);
  consume(coil);
  MBReadDiscreteRegResponse discrete(&result);
  consume(discrete);
  MBReadHoldingRegResponse holding(&result);
  consume(holding);
  MBReadInputRegResponse input(&result);
  consume(input);
  MBWriteCoilRegResponse writeCoil(&result, reg, value);
  consume(writeCoil);
  MBWriteSingleRegResponse writeReg(&result, reg, value);
  consume(writeReg);

  // The same bytes as a record holding a status.
  BlobRef blob(pdu.get(), n);
  pStreamR reader(&blob);
  RTStatus status = RTStatus::FromStream(reader);
  sink = sink + static_cast<uint32_t>(status.code) + static_cast<uint32_t>(std::strlen(status.text));
  return 0;
}
