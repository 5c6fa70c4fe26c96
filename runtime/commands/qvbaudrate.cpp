// A device port's baud-rate change: three plain requests, each judged as
// its command is elsewhere: the mode and the reset by their acknowledge,
// the register write by its echo. An exception or a refusal is a failure,
// never a rate that was set.
#include <memory>
#include <string>

#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/commands/qvcommands_impl.h"

namespace {

// "DoSetModbusMode" with this mode opens the device's port parameters.
constexpr uint8_t kModbusParameterMode = 2;
constexpr uint16_t kCom1RateRegister = 12;
constexpr uint16_t kCom2RateRegister = 13;
constexpr int32_t kParameterTimeoutMs = 1000;
constexpr int32_t kErrorTextMax = 255;

void failStep(RTStatus& status, int32_t code, const char* text) {
  status.Set(code, std::string(text != nullptr ? text : "").substr(0, kErrorTextMax).c_str());
}

// The step's reply when it came whole; else none, with the transport's text.
std::unique_ptr<MBResult> sendStep(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                                   int32_t timeoutMs) {
  std::unique_ptr<MBResult> result = qvcmd::send(net, address, frame, timeoutMs);
  if (result != nullptr && result->GetState() == kMBComplete) return result;
  failStep(status, kRtDeviceComm, result != nullptr ? result->GetErrorText() : "No reply");
  return nullptr;
}

bool acknowledgedStep(RTStatus& status, qvNet* net, int32_t address, const QVCommandFrame& frame,
                      int32_t timeoutMs, const char* name) {
  const std::unique_ptr<MBResult> result = sendStep(status, net, address, frame, timeoutMs);
  if (result == nullptr) return false;
  status = CheckAck(result.get(), name);
  return status.IsOk();
}

// The register write comes back as its echo: the register and the value.
bool rateStep(RTStatus& status, qvNet* net, int32_t address, int32_t port, int32_t rateIndex) {
  const uint16_t reg = port == 1 ? kCom2RateRegister : kCom1RateRegister;
  const auto value = static_cast<uint16_t>(rateIndex + 1);
  const MBPdu pdu = mbWriteSingleRequest(kMBWriteSingleReg, reg, value);
  QVCommandFrame frame;
  frame.AddBytes(pdu.data(), static_cast<int32_t>(pdu.size()));
  const std::unique_ptr<MBResult> result = sendStep(status, net, address, frame, kParameterTimeoutMs);
  if (result == nullptr) return false;
  MBWriteSingleRegResponse echo(result.get(), reg, static_cast<int16_t>(value));
  if (echo.IsOk()) return true;
  failStep(status, kRtBadReply, echo.GetErrorText());
  return false;
}

}  // namespace

RTStatus& cmdSetBaudRate(RTStatus& status, qvNet* net, int32_t address, int32_t port, int32_t rateIndex,
                         BaudRateReset reset) {
  QVCommandFrame mode(QVCommand::kSetModbusMode);
  mode.AddByte(kModbusParameterMode);
  const bool ok =
      acknowledgedStep(status, net, address, mode, kParameterTimeoutMs, "DoSetModbusMode") &&
      rateStep(status, net, address, port, rateIndex) &&
      (reset == BaudRateReset::kByCaller ||
       acknowledgedStep(status, net, address, QVCommandFrame(QVCommand::kDeviceReset), 0, "Device Reset"));
  if (ok) status.SetOk();
  return status;
}
