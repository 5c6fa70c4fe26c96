// A controller runtime for the transfer forms' tests: the answers the prechecks,
// the upload and the non-volatile services ask for, set by the test, and a
// record of what was called.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "mainform/mainform.h"
#include "model/devicedef.h"
#include "model/devmodels.h"
#include "testing/fakes/model/fakecontrollerrt.h"

// Each overridden service is driven by a public field the test sets beforehand and goes through
// note(), so calls holds the names in the order they came. Services not overridden here keep the
// inherited behaviour and leave no entry in calls.
class XferRuntime : public FakeControllerRT {
 public:
  RTStatus status = rtStatusOk;     // DevGetStatus
  RTStatus syncDef = rtStatusOk;    // DevSyncDef
  RTStatus preconfigAnswer = rtStatusOk;
  PreConfigRecord preconfig;
  RTStatus identAnswer = rtStatusOk;
  uint8_t model = 0;
  RTStatus uploadAnswer = rtStatusOk;
  RTStatus bulkWrite = rtStatusOk;
  RTStatus bulkRead = rtStatusOk;
  std::vector<float> readValues;
  std::vector<std::string> calls;
  std::vector<std::vector<int32_t>> bulkWrites;  // indexes of each DevSetBulkV
  std::vector<std::vector<float>> bulkValues;

  RTStatus DevGetStatus(DefCord, bool&) override { return note("DevGetStatus", status); }
  RTStatus DevSyncDef(DefCord, DeviceDef*) override { return note("DevSyncDef", syncDef); }
  RTStatus DevGetPreconfig(DefCord, PreConfigRecord& out) override {
    // Written whatever preconfigAnswer says, so a failing answer still fills the record.
    out = preconfig;
    return note("DevGetPreconfig", preconfigAnswer);
  }
  RTStatus CommScanIdent(DefCord, int32_t, DeviceIdentRecord& out) override {
    out.model = model;
    return note("CommScanIdent", identAnswer);
  }
  RTStatus DevInitUpload(DefCord, AsyncProgressMonitor*, HwProgBuf*) override {
    return note("DevInitUpload", uploadAnswer);
  }
  RTStatus DevSetBulkV(DefCord, const std::vector<int32_t>& indexes, int32_t, const std::vector<float>& values) override {
    // Both vectors grow by one entry a call, so the same position in each belongs to the same
    // write. A write answered with a failure is recorded too.
    bulkWrites.push_back(indexes);
    bulkValues.push_back(values);
    return note("DevSetBulkV", bulkWrite);
  }
  RTStatus DevGetBulkV(DefCord, const std::vector<int32_t>& indexes, int32_t& count, std::vector<float>& values) override {
    count = static_cast<int32_t>(indexes.size());
    values = readValues;
    // Keeps one value per requested index: with readValues {1.5} and three indexes the caller gets
    // {1.5, 0, 0}, and surplus values are cut off.
    values.resize(indexes.size());
    return note("DevGetBulkV", bulkRead);
  }
  RTStatus DevClearNV(DefCord) override { return note("DevClearNV", rtStatusOk); }

 private:
  // Records before the caller sees the status, so refused calls count as well.
  RTStatus note(const char* what, const RTStatus& s) {
    calls.push_back(what);
    return s;
  }
};

inline RTStatus statusOf(int32_t code, const char* text) {
  RTStatus s;
  s.Set(code, text);
  return s;
}

// A main window that re-synchronises every out-of-sync answer and counts.
class ResyncingMainForm : public QVMainForm {
 public:
  int checks = 0;
  int resyncs = 0;
  bool checkSync(DefCord, ControllerRT*, RTStatus status) override {
    ++checks;
    // Both ends of the range belong to it. A code outside counts in checks but not in resyncs, and
    // the answer is false.
    if (status.code < kRtControllerNotSynced || status.code > kRtProgramNotSynced) return false;
    ++resyncs;
    return true;
  }
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return true; }
  void enableBlockCommands(bool) override {}
  void enablePasteBlocks() override {}
  char* getProjectName(char* buffer, int size) override {
    std::strncpy(buffer, "Plant", static_cast<size_t>(size));
    return buffer;
  }
};

// Installs a main window for the scope.
class MainFormScope {
 public:
  // The form is neither owned nor deleted here and must outlive the scope. The end sets null, not
  // the form installed before, so scopes are not to be nested.
  explicit MainFormScope(QVMainForm* form) { setMainForm(form); }
  ~MainFormScope() { setMainForm(nullptr); }
};
