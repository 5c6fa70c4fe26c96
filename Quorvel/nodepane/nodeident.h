// The network node pane's identification tab (dialog 214): the node's name,
// its own device's address and how it is reached, the state of its runtime
// server, and the server commands (connect, find, speed test, history
// recorder, non-volatiles, reboot, send, retrieve, synchronise all).
//
// The tab holds no definition and no runtime between calls: it keeps the
// node's DefCord and looks the controller, its own device and its runtime
// up through the project at every use, so a rebuilt runtime or a retrieved
// definition is never met through an old pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Quorvel/xfer/ui/xferforms.h"
#include "editor/qvdevpage.h"
#include "forms_src/form.h"
#include "model/project_mgr.h"
#include "qvtoolslib/msgmgr.h"

class ControllerDef;
class DeviceDef;

// The project ident scan of the synchronisation: fills out with the
// devices whose programs are not in sync and answers true when some device
// did not answer its ident scan. runScanControllerDef unless a test
// installs another (empty restores it).
using ProjectScanJob =
    std::function<bool(ControllerRT* runtime, ControllerDef* controller, std::vector<DeviceDef*>& out, Form* parent)>;
void setProjectScanJob(ProjectScanJob job);

// The speed test's stopwatch in milliseconds (tests install their own;
// empty restores the steady clock).
void setSpeedTestStopwatch(std::function<double()> nowMs);

class ControllerDefIdent : public Form, public QVDevPagePlus, public UploadsDlgParent, public MsgBase {
 public:
  explicit ControllerDefIdent(Form* parent);
  ~ControllerDefIdent() override;
  ControllerDefIdent(const ControllerDefIdent&) = delete;
  ControllerDefIdent& operator=(const ControllerDefIdent&) = delete;

  // AppPage / QVDevPage / QVDevPagePlus
  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  void setCord(DefCord cord) override;
  void defChanged(DefCord cord) override;
  // UploadsDlgParent
  void rescanDevice(DeviceDef*) override {}

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

  // Called after every runtime rebuild (the tab host re-targets its other
  // tabs, whose runtime went with the old one).
  void setRuntimeRebuilt(std::function<void()> hook) { runtimeRebuilt_ = std::move(hook); }

  // The node shown; null without one.
  ControllerDef* controller() const;
  const DefCord& cord() const { return cord_; }

 private:
  DeviceDef* ownDevice() const;
  DefCord ownDeviceCord() const;
  RuntimeRef runtime() const;
  bool isLocal() const;
  void refresh();
  void showNetFields(bool cloud);
  void showStatusControls(bool on);
  void scanStatus();
  void resetStatusDisplay();
  void rebuildRuntime();
  void showFailure(const RTStatus& status);
  // Edits.
  void renameNode(const char* text);
  void changeOwnAddress(const char* text);
  void editNetField(int id, const char* text);
  void changeRate(const char* text);
  void chooseCloud(bool on);
  void chooseType(bool local);
  // Commands.
  void connect();
  void find();
  void speedTest();
  void record(bool on);
  bool ownDeviceCommand(RTStatus (ControllerRT::*op)(DefCord));
  void saveNonVolatiles();
  void clearNonVolatiles();
  void reboot();
  bool sendDefinition();
  void offerReboot();
  void sendProject();
  void syncAllDevices();
  void retrieveProject();

  DefCord cord_;  // the node's own level-1 cord
  char name_[256] = {};
  bool noNode_ = true;
  // Setting controls from code raises their reports: those are no edits.
  bool filling_ = false;
  std::function<void()> runtimeRebuilt_;
};

QVDevPagePlus* newControllerDefIdent(Form* parent);
