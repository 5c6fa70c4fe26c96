/*
 * Lets code written for a qvNet run its Modbus transactions through a controller runtime instead
 * of a line of its own. Both factories wrap a function around CommMBTransaction: one looks the
 * runtime up for each request, the other is bound to a given runtime and can route the call
 * through a RuntimeCall. Transaction turns the status into a result and keeps it for
 * LastRuntimeStatus.
 */
#include "runtime/rtqvnetwrapper.h"

#include <new>
#include <utility>

#include "model/commdef.h"
#include "model/controllerrt.h"
#include "qvtoolslib/mbresult.h"

namespace {

// One runtime transaction: its status, the result in out.
using Transact = std::function<RTStatus(uint8_t address, const uint8_t* pdu, int32_t length, MBResult*& out)>;

RTStatus noRuntime() {
  RTStatus status;
  status.Set(kRtNotFound, "No runtime for the comm's controller");
  return status;
}

class RTqvNetWrapperImpl : public RTqvNetWrapper {
 public:
  explicit RTqvNetWrapperImpl(Transact transact) : transact_(std::move(transact)) {}

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool, int32_t) override {
    MBResult* out = nullptr;
    last_ = transact_(address, pdu, length, out);
    if (last_.code != kRtOk) {
      // A failed call may still have produced a result; it is freed because the error result takes
      // its place.
      delete out;
      return newMBResultError(last_.text, kMBNetError);
    }
    // Success without a result also becomes an error, so the caller does not have to tell a null
    // reply apart.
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
  void Close() override {}
  void Lock() override {}
  void Unlock() override {}
  const char* GetName() override { return ""; }
  void SetServer(const qvNetSettings&) override {}
  RTStatus LastRuntimeStatus() const override { return last_; }

 private:
  Transact transact_;
  RTStatus last_ = rtStatusOk;
};

}  // namespace

RuntimeLookup projectRuntimeLookup() {
  // Without a project the empty reference leads to the "No runtime" status.
  return [](const DefCord& cord) { return theProject.isSet() ? theProject->runtimeOfCord(cord) : RuntimeRef(); };
}

RTqvNetWrapper* newRTqvNetWrapper(RuntimeLookup runtime, CommDef* comm) {
  return new (std::nothrow)
      RTqvNetWrapperImpl([runtime = std::move(runtime), comm](uint8_t address, const uint8_t* pdu, int32_t length,
                                                                MBResult*& out) {
        // Cord and runtime are fetched anew for every request, so a change of either is picked up.
        // The comm is held by plain pointer and must outlive the wrapper.
        DefCord cord;
        if (comm != nullptr) comm->getCord(cord);
        RuntimeRef rt = runtime ? runtime(cord) : RuntimeRef();
        if (!rt) return noRuntime();
        return rt->CommMBTransaction(cord, address, pdu, length, out, true);
      });
}

RTqvNetWrapper* newRTqvNetWrapper(ControllerRT* runtime, const DefCord& cord, RuntimeCall call) {
  return new (std::nothrow) RTqvNetWrapperImpl(
      [runtime, cord, call = std::move(call)](uint8_t address, const uint8_t* pdu, int32_t length, MBResult*& out) {
        if (runtime == nullptr) return noRuntime();
        // A repeated call drops the result of the one before.
        const std::function<RTStatus()> once = [&] {
          delete out;
          // The null matters: if the next call fails without setting out, Transaction would
          // otherwise delete the same result twice.
          out = nullptr;
          return runtime->CommMBTransaction(cord, address, pdu, length, out, true);
        };
        // The function handed over refers to locals of this call, so the RuntimeCall may run it
        // several times but must not keep it after returning.
        return call ? call(cord, runtime, once) : once();
      });
}
