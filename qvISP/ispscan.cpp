#include "qvISP/ispscan.h"

#include <memory>
#include <string>
#include <vector>

#include "model/devmodels.h"
#include "qvISP/ispmodels.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/textutil.h"
#include "model/devrecords.h"
#include "runtime/devcommands.h"
#include "runtime/qvnet.h"

namespace {

class DeviceIdentImpl : public DeviceIdent {
 public:
  DeviceIdentImpl(bool found, std::string text) : found_(found), text_(std::move(text)) {}
  const char* text() override { return text_.c_str(); }
  bool found() override { return found_; }

 private:
  bool found_;
  std::string text_;
};

class DevScannerImpl : public DevScanner {
 public:
  DevScannerImpl(qvNet* net, const IspOem* oem) : net_(net), oem_(oem) {}
  DeviceIdent* scan(int32_t address) override;

 private:
  using Result = std::unique_ptr<MBResult>;
  Result request(int32_t address, const std::vector<uint8_t>& pdu, int32_t timeoutMs) {
    return Result(qvNet::Request(net_, static_cast<uint8_t>(address), pdu.data(), static_cast<int32_t>(pdu.size()),
                                 true, timeoutMs));
  }
  // The tab-separated line of a valid identification, or empty.
  std::string identLine(int32_t address);

  qvNet* net_;
  const IspOem* oem_;
};

// Identification bytes 4-5 hold the model code (its low byte decides) and
// 6-7 the firmware version, low byte first.
std::string DevScannerImpl::identLine(int32_t address) {
  DeviceIdentRecord ident;
  RTStatus status;
  if (!cmdIdentScan(status, net_, address, ident, kIspIdentTimeoutMs).IsOk()) return {};
  char line[512];
  formatToBuffer(line, sizeof line, "Device(%d)\t%s\tQuorvel:%d.%d", static_cast<int>(address),
                 ispModelName(*oem_, devTypeOfModel(ident.model)).c_str(), ident.versionMajor, ident.versionMinor);
  return line;
}

DeviceIdent* DevScannerImpl::scan(int32_t address) {
  const Result r = request(address, {0x03, 0x00, 0x07, 0x00, 0x01}, kIspModelReadTimeoutMs);
  if (!r || r->GetState() != kMBComplete) return new DeviceIdentImpl(false, r ? r->GetErrorText() : "No response");
  char text[512];
  if (r->GetPduLength() <= 3) {
    formatToBuffer(text, sizeof text, "Device(%d), ExceptionCode %d", static_cast<int>(address),
                   r->GetPduLength() >= 2 ? r->GetPdu()[1] : 0);
    return new DeviceIdentImpl(false, text);
  }
  // The scan looks the register's low byte up as it stands, top bit included.
  const int32_t value = r->GetPdu()[2] << 8 | r->GetPdu()[3];
  formatToBuffer(text, sizeof text, "Device(%d), %s", static_cast<int>(address),
                 ispModelName(*oem_, devTypeOfModel(value & 0xFF)).c_str());
  const std::string ident = identLine(address);
  return new DeviceIdentImpl(true, ident.empty() ? text : ident);
}

}  // namespace

DevScanner* newDevScanner(qvNet* net, const IspOem* oem) { return new DevScannerImpl(net, oem); }
