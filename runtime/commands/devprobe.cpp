// The presence probe: whether a device answers at an address.
#include <cstdio>
#include <memory>

#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/devcommands.h"
#include "runtime/qvnet.h"

namespace {

// A register every device of the line answers for, or refuses with an
// exception: either way the device is there.
constexpr uint16_t kProbeRegister = 100;

std::string exceptionText(const uint8_t* pdu, int32_t length) {
  const int32_t code = mbExceptionOf(pdu, length);
  if (code < 0) return {};
  char text[256];
  std::snprintf(text, sizeof text, "MB %s Exception:%s", modbusFunctionName(pdu[0] & ~kMBExceptionBit),
                modbusExceptionName(code));
  return text;
}

}  // namespace

RTStatus& cmdProbeDevice(RTStatus& status, qvNet* net, int32_t address, DeviceProbe& probe) {
  probe = DeviceProbe{};
  const MBPdu pdu = mbReadRequest(kMBReadHoldingRegs, kProbeRegister, 1);
  std::unique_ptr<MBResult> result(
      net != nullptr ? net->Transaction(static_cast<uint8_t>(address), pdu.data(), static_cast<int32_t>(pdu.size()),
                                        true, 0)
                     : nullptr);
  if (result == nullptr) {
    probe.state = kMBNotSent;
    status.Set(kRtDeviceComm, "");
    return status;
  }
  probe.state = result->GetState();
  if (probe.state != kMBComplete) {
    const char* why = result->GetErrorText();
    probe.text = why != nullptr ? why : "";
    status.Set(kRtDeviceComm, probe.text.c_str());
    return status;
  }
  // The transports hand an exception over as a complete transaction.
  probe.text = exceptionText(result->GetPdu(), result->GetPduLength());
  probe.refused = !probe.text.empty();
  status.SetOk();
  return status;
}
