// The history source of a trend chart over the runtime of its controller.
#include <cstdlib>
#include <memory>

#include "Hist/histblob.h"
#include "Hist/parmhistdatamgr.h"
#include "model/controllerrt.h"
#include "qvtoolslib/textutil.h"

namespace {

class RTHistDataSource : public HistDataSource {
 public:
  explicit RTHistDataSource(ControllerRT* runtime) : runtime_(runtime) {}
  HistData* Fetch(const HistDeviceKey& key, HistTime from, HistTime to, int32_t dt, const NameList& names,
                  const char*& error) override;

 private:
  ControllerRT* runtime_;
  char errorText_[1024] = {};
};

DefCord deviceCordOf(const HistDeviceKey& key) {
  DefCord cord;
  cord.clear();
  cord.level = kCordDevice;
  char address[kHistKeyFieldSize + 1] = {};
  copyString(address, key.address, kHistKeyFieldSize + 1);
  cord.deviceAddress = static_cast<int32_t>(std::strtol(address, nullptr, 10));
  char field[kHistKeyFieldSize + 1] = {};
  copyString(cord.commName, copyString(field, key.comm, sizeof field), sizeof cord.commName);
  copyString(cord.controllerName, copyString(field, key.controller, sizeof field), sizeof cord.controllerName);
  return cord;
}

HistData* RTHistDataSource::Fetch(const HistDeviceKey& key, HistTime from, HistTime to, int32_t dt,
                                  const NameList& names, const char*& error) {
  if (runtime_ == nullptr) {
    copyString(errorText_, "DevGetHistData error: no runtime", sizeof errorText_);
    error = errorText_;
    return nullptr;
  }
  std::unique_ptr<NameList> wanted(newNameListBlob(names));  // the runtime takes a list it may not keep
  CountedPtr<Blob> blob;
  const RTStatus status = runtime_->DevGetHistData(deviceCordOf(key), static_cast<uint64_t>(from),
                                                   static_cast<uint64_t>(to), dt, wanted.get(), blob);
  if (!status.IsOk()) {
    formatToBuffer(errorText_, sizeof errorText_, "DevGetHistData error: %s", status.text);
    error = errorText_;
    return nullptr;
  }
  return openHistDataBlob(blob);
}

}  // namespace

HistDataSource* newRTHistDataSource(ControllerRT* runtime) { return new RTHistDataSource(runtime); }
