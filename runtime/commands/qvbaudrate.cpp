// A device port's baud-rate change: three plain requests, each judged only
// by whether its reply came whole.
#include <memory>
#include <string>

#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommands_impl.h"

namespace {

// Command 14 ("DoSetModbusMode") with 2, and command 8 ("Device Reset").
constexpr uint8_t kParameterModeCommand = 0x0E;
constexpr uint8_t kModbusParameterMode = 2;
constexpr uint8_t kResetCommand = 0x08;
constexpr uint16_t kCom1RateRegister = 12;
constexpr uint16_t kCom2RateRegister = 13;
constexpr int32_t kParameterTimeoutMs = 1000;
constexpr int32_t kErrorTextMax = 255;

bool plainStep(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame, int32_t timeoutMs) {
  const std::unique_ptr<MBResult> result = qvcmd::send(net, address, frame, timeoutMs);
  if (result != nullptr && result->GetState() == kMBComplete) return true;
  const char* text = result != nullptr ? result->GetErrorText() : "No reply";
  status.Set(kRtDeviceComm, std::string(text != nullptr ? text : "").substr(0, kErrorTextMax).c_str());
  return false;
}

QVCommandFrame rateFrame(int32_t port, int32_t rateIndex) {
  const MBPdu pdu = mbWriteSingleRequest(kMBWriteSingleReg, port == 1 ? kCom2RateRegister : kCom1RateRegister,
                                         static_cast<uint16_t>(rateIndex + 1));
  QVCommandFrame frame;
  frame.AddBytes(pdu.data(), static_cast<int32_t>(pdu.size()));
  return frame;
}

}  // namespace

RTStatus& cmdSetBaudRate(RTStatus& status, qvNet* net, int32_t address, int32_t port, int32_t rateIndex,
                         BaudRateReset reset) {
  QVCommandFrame mode(kParameterModeCommand);
  mode.AddByte(kModbusParameterMode);
  const bool ok = plainStep(status, net, address, mode, kParameterTimeoutMs) &&
                  plainStep(status, net, address, rateFrame(port, rateIndex), kParameterTimeoutMs) &&
                  (reset == BaudRateReset::kByCaller ||
                   plainStep(status, net, address, QVCommandFrame(kResetCommand), 0));
  if (ok) status.SetOk();
  return status;
}
