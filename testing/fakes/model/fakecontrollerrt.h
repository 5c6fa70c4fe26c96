// FakeControllerRT: a controller runtime for tests of the runtime's users.
// Every operation answers 101007 "Not Implemented Yet" (IsOffline false);
// a test derives from it and overrides what it needs.
#pragma once

#include "model/controllerrt.h"

// No override names a parameter, since none is read: a call changes neither its arguments nor the
// object, which has no data of its own. Output references therefore keep the value they came in
// with, and a caller must look at the returned status before it uses one. A derived class replaces
// single operations, as XferRuntime does with CommScanIdent and the bulk calls, and the rest go on
// refusing.
class FakeControllerRT : public ControllerRT {
 public:
  // The one answer here that is not a refusal; a test of offline behaviour has to override it.
  bool IsOffline() override { return false; }
  RTStatus SetPassword(const char*, const char*) override { return no(); }
  RTStatus SyncDef(ControllerDef*, AsyncProgressMonitor*) override { return no(); }
  RTStatus SetDef(ControllerDef*, AsyncProgressMonitor*) override { return no(); }
  // The caller's pointer is left as it was, so only the status tells that no definition was handed
  // out.
  RTStatus GetDef(ControllerDef*&) override { return no(); }
  RTStatus CommSyncDef(DefCord, CommDef*, AsyncProgressMonitor*) override { return no(); }
  RTStatus DevSyncDef(DefCord, DeviceDef*) override { return no(); }
  RTStatus Disconnect() override { return no(); }
  RTStatus ValidatePassword(const char*) override { return no(); }
  RTStatus Reset() override { return no(); }
  RTStatus StartRecordNew() override { return no(); }
  RTStatus StartRecord(uint64_t, uint64_t) override { return no(); }
  RTStatus StopRecord(uint64_t, uint64_t) override { return no(); }
  RTStatus SetRecordingRate(int32_t, uint64_t, uint64_t) override { return no(); }
  RTStatus DevInitUpload(DefCord, AsyncProgressMonitor*, HwProgBuf*) override { return no(); }
  RTStatus DevChangeAddress(DefCord, int32_t) override { return no(); }
  RTStatus DevRefreshNVs(DefCord, CountedPtr<Blob>&) override { return no(); }
  RTStatus SetScanMode(DefCord, int32_t, uint64_t, uint64_t) override { return no(); }
  RTStatus DevReadRTC(DefCord, SYSTEMTIME&) override { return no(); }
  RTStatus DevWriteRTC(DefCord, SYSTEMTIME) override { return no(); }
  RTStatus DevGetNpoints(DefCord, uint32_t&, int32_t, uint64_t, uint64_t) override { return no(); }
  RTStatus DevInitFlash(DefCord, AsyncProgressMonitor*, const uint8_t*, int32_t) override { return no(); }
  RTStatus FlashStatus(DefCord, FlashState&) override { return no(); }
  RTStatus GetFlashLog(DefCord, char*, int32_t) override { return no(); }
  RTStatus CancelFlash(DefCord) override { return no(); }
  RTStatus CtrlGetStatus(CtrlStatus&) override { return no(); }
  // The bool is not written: a caller that passes in true still reads true after the refusal.
  RTStatus CommGetStatus(DefCord, bool&) override { return no(); }
  RTStatus DevGetStatus(DefCord, bool&) override { return no(); }
  // No MBResult is made, so the pointer reference keeps its old value.
  RTStatus CommMBTransaction(DefCord, int32_t, const uint8_t*, int32_t, MBResult*&, bool) override { return no(); }
  RTStatus CommScanIdent(DefCord, int32_t, DeviceIdentRecord&) override { return no(); }
  RTStatus CommSendReset(DefCord, int32_t) override { return no(); }
  RTStatus GetCurrentWeather(char*, int32_t, WeatherCurrentRec&) override { return no(); }
  RTStatus GetForecastWeather(char*, int32_t, int32_t, WeatherForecastRec&) override { return no(); }
  RTStatus RequestTempScan(DefCord) override { return no(); }
  RTStatus CancelTempScan(DefCord) override { return no(); }
  RTStatus DevGetV(DefCord, float&) override { return no(); }
  RTStatus DevSetV(DefCord, float) override { return no(); }
  // The output vector is neither cleared nor resized. After a call with three cords it can still
  // be empty, so indexing it by cord needs a successful status first.
  RTStatus DevGetVs(const std::vector<DefCord>&, std::vector<float>&) override { return no(); }
  RTStatus DevGetBulkV(DefCord, const std::vector<int32_t>&, int32_t&, std::vector<float>&) override { return no(); }
  RTStatus DevSetBulkV(DefCord, const std::vector<int32_t>&, int32_t, const std::vector<float>&) override {
    return no();
  }
  RTStatus DevSetBlkAutoManV(DefCord, uint8_t) override { return no(); }
  RTStatus DevGetBlukAutoManV(DefCord, int32_t&, std::vector<uint8_t>&) override { return no(); }
  RTStatus DevSaveNV(DefCord) override { return no(); }
  RTStatus DevClearNV(DefCord) override { return no(); }
  RTStatus IsNVChanged(DefCord, bool&) override { return no(); }
  RTStatus Ping() override { return no(); }

 protected:
  // Static and protected so that a derived class can give the same refusal from its own override,
  // for instance after counting the call.
  static RTStatus no() { return rtStatusNotImplemented; }
};
