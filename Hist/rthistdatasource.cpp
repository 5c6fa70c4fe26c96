// The history source of a trend chart over the runtime of its controller.
#include <cstdlib>
#include <memory>

#include <atomic>
#include <mutex>

#include "Hist/histblob.h"
#include "Hist/parmhistdatamgr.h"
#include "Hist/readout.h"
#include "model/controllerrt.h"
#include "qvtoolslib/textutil.h"

namespace {

class RTHistDataSource : public HistDataSource {
 public:
  explicit RTHistDataSource(ControllerRT* runtime) : runtime_(runtime) {}
  explicit RTHistDataSource(const RuntimeRef& runtime) : held_(runtime), counted_(true) {}
  HistData* Fetch(const HistDeviceKey& key, HistTime from, HistTime to, int32_t dt, const NameList& names,
                  const char*& error) override;
  void GiveUp() override;

 private:
  HistData* failed(const char* text, const char*& error);

  // A counted runtime is let go when the reader gives up; a fetch in flight
  // keeps its own reference until it ends.
  std::mutex heldLock_;
  RuntimeRef held_;
  const bool counted_ = false;
  ControllerRT* runtime_ = nullptr;  // the one not owned
  std::atomic<bool> givenUp_{false};
  char errorText_[1024] = {};
};

void RTHistDataSource::GiveUp() {
  givenUp_.store(true);
  RuntimeRef drop;  // released after the lock
  std::lock_guard<std::mutex> hold(heldLock_);
  drop = held_;
  held_.reset();
}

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
  RuntimeRef held;  // released after the read
  ControllerRT* runtime = runtime_;
  if (counted_) {
    std::lock_guard<std::mutex> hold(heldLock_);
    held = held_;
    runtime = held.get();
  }
  if (givenUp_.load()) return failed("the chart has gone", error);
  if (runtime == nullptr) return failed("no runtime", error);
  // One chart's history read at a time on a runtime: those of charts that
  // have gone give up here instead of queueing on the controller.
  std::unique_ptr<ReadOut> out =
      ReadOut::Take(runtime, ReadKind::ChartHistory, [this] { return givenUp_.load(); });
  if (!out) return failed("the chart has gone", error);
  std::unique_ptr<NameList> wanted(newNameListBlob(names));  // the runtime takes a list it may not keep
  CountedPtr<Blob> blob;
  const RTStatus status = runtime->DevGetHistData(deviceCordOf(key), static_cast<uint64_t>(from),
                                                   static_cast<uint64_t>(to), dt, wanted.get(), blob);
  out.reset();
  if (!status.IsOk()) return failed(status.text, error);
  return openHistDataBlob(blob);
}

HistData* RTHistDataSource::failed(const char* text, const char*& error) {
  formatToBuffer(errorText_, sizeof errorText_, "DevGetHistData error: %s", text);
  error = errorText_;
  return nullptr;
}

}  // namespace

HistDataSource* newRTHistDataSource(ControllerRT* runtime) { return new RTHistDataSource(runtime); }

HistDataSource* newRTHistDataSource(const RuntimeRef& runtime) { return new RTHistDataSource(runtime); }
