/*
 * Probes one address at a time and describes what answers. The model register decides whether a
 * device counts as found; the identification read after it only improves the text. The results are
 * separate objects holding their own copy of the text.
 */
#include "qvISP/ispscan.h"

#include <memory>
#include <string>
#include <vector>

#include "model/devmodels.h"
#include "qvISP/ispmodels.h"
#include "qvtoolslib/textutil.h"
#include "model/devrecords.h"
#include "runtime/devcommands.h"
#include "runtime/qvnet.h"

namespace {

class DeviceIdentImpl : public DeviceIdent {
 public:
  DeviceIdentImpl(bool found, std::string text) : found_(found), text_(std::move(text)) {}
  // The pointer is valid only as long as this object exists.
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
  // A failed identification gives an empty line, which scan takes as the sign to keep its simpler
  // text.
  if (!cmdIdentScan(status, net_, address, ident, kIspIdentTimeoutMs).IsOk()) return {};
  char line[512];
  formatToBuffer(line, sizeof line, "Device(%d)\t%s\tQuorvel:%d.%d", static_cast<int>(address),
                 ispModelName(*oem_, devTypeOfModel(ident.model)).c_str(), ident.versionMajor, ident.versionMinor);
  return line;
}

// Each call returns a newly allocated result that the scanner does not keep. A refusal still
// counts as not found, but its text carries the exception code instead of the register's error
// text.
DeviceIdent* DevScannerImpl::scan(int32_t address) {
  ModelRegister reg;
  RTStatus status;
  char text[512];
  if (!cmdReadModelRegister(status, net_, address, kIspModelReadTimeoutMs, reg).IsOk()) {
    if (!reg.refused) return new DeviceIdentImpl(false, reg.text);
    formatToBuffer(text, sizeof text, "Device(%d), ExceptionCode %d", static_cast<int>(address),
                   static_cast<int>(reg.exceptionCode));
    return new DeviceIdentImpl(false, text);
  }
  // The scan looks the register's low byte up as it stands, top bit included.
  formatToBuffer(text, sizeof text, "Device(%d), %s", static_cast<int>(address),
                 ispModelName(*oem_, devTypeOfModel(reg.value & 0xFF)).c_str());
  const std::string ident = identLine(address);
  return new DeviceIdentImpl(true, ident.empty() ? text : ident);
}

}  // namespace

// The net and the OEM tables are kept as plain pointers, so both must outlive the scanner.
DevScanner* newDevScanner(qvNet* net, const IspOem* oem) { return new DevScannerImpl(net, oem); }
