/*
 * Lets code that speaks to a qvNet reach a comm through its controller's runtime. Transaction
 * turns the comm into a cord, looks up the runtime and hands over the raw request; its own
 * failures come back as error results, not as null. The other overrides are empty, as no
 * connection is held here.
 */
#include "commDlgs/rtqvnetwrapper.h"

#include <new>
#include <utility>

#include "model/commdef.h"
#include "model/controllerrt.h"
#include "qvtoolslib/mbresult.h"

namespace {

class RTqvNetWrapperImpl : public RTqvNetWrapper {
 public:
  RTqvNetWrapperImpl(RuntimeLookup runtime, CommDef* comm) : runtime_(std::move(runtime)), comm_(comm) {}

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool, int32_t) override {
    // Built anew for each request, so a comm renamed in between is asked for under its new name.
    DefCord cord;
    if (comm_ != nullptr) comm_->getCord(cord);
    RuntimeRef rt = runtime_ ? runtime_(cord) : RuntimeRef();
    if (!rt) return newMBResultError("No runtime for the comm's controller", kMBNetError);
    MBResult* out = nullptr;
    RTStatus status = rt->CommMBTransaction(cord, address, pdu, length, out, true);
    if (status.code != kRtOk) {
      // The caller gets only the error, so a result set despite the failure is freed here.
      delete out;
      return newMBResultError(status.text, kMBNetError);
    }
    return out != nullptr ? out : newMBResultError("No reply from the runtime", kMBNetError);
  }
  const uint8_t* GetLastRequest(int32_t& length) override {
    length = 0;
    return nullptr;
  }
  const uint8_t* GetLastResponse(int32_t& length) override {
    length = 0;
    return nullptr;
  }
  // LarkMeshRadio closes its net when it ends; as this does nothing, one wrapper can serve several
  // radios in turn.
  void Close() override {}
  void Lock() override {}
  void Unlock() override {}
  const char* GetName() override { return ""; }
  void SetServer(const qvNetSettings&) override {}

 private:
  RuntimeLookup runtime_;
  CommDef* comm_;
};

}  // namespace

RuntimeLookup projectRuntimeLookup() {
  return [](const DefCord& cord) { return theProject.isSet() ? theProject->runtimeOfCord(cord) : RuntimeRef(); };
}

RTqvNetWrapper* newRTqvNetWrapper(RuntimeLookup runtime, CommDef* comm) {
  return new (std::nothrow) RTqvNetWrapperImpl(std::move(runtime), comm);
}
