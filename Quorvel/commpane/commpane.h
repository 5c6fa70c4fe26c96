// The comm pane (dialog 211): the name and port kind of one comm of a
// controller, the port kind's own sub-form, and Apply, which carries the
// edited comm into the running controller. Edits go straight into the
// project's definitions. The lower half is the device scan list (list view
// 1187) with its batch operations, stepped one device at a time by the
// scanning form, and the commands on the selected lines (uploads, firmware,
// clock).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Quorvel/scanlist/scandlg.h"
#include "Quorvel/scanlist/scanops.h"
#include "Quorvel/xfer/ui/xferforms.h"
#include "commDlgs/commportdlg.h"
#include "editor/qvdevpage.h"
#include "forms_src/form.h"
#include "model/defcord.h"
#include "model/project_mgr.h"
#include "qvtoolslib/msgmgr.h"

class CommDef;

// The device password the upload commands compare and write (15
// characters and the terminator).
constexpr int32_t kScanPasswordSize = 16;

class COMMEditorImpl : public COMMPortDefDlgParent,
                       public ScanDlgParent,
                       public Form,
                       public QVDevPagePlus,
                       public UploadsDlgParent,
                       public MsgBase {
 public:
  explicit COMMEditorImpl(Form* owner);
  ~COMMEditorImpl() override;
  COMMEditorImpl(const COMMEditorImpl&) = delete;
  COMMEditorImpl& operator=(const COMMEditorImpl&) = delete;

  // AppPage / QVDevPage / QVDevPagePlus
  void show() override { Show(); }
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  void setCord(DefCord cord) override;
  void defChanged(DefCord cord) override;
  // COMMPortDefDlgParent
  void portDefChanged() override;
  // ScanDlgParent: one step of a batch over the scan list.
  bool processDevice(ScanDlg* dlg, char* msg, int msgLen, int operation) override;
  // UploadsDlgParent: the uploaded device's line (the last one) is scanned
  // again and redrawn.
  void rescanDevice(DeviceDef* device) override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

  // What the pane shows, for its owner's tests.
  CommDef* comm() const { return noComm_ ? nullptr : comm_; }
  bool noComm() const { return noComm_; }
  COMMPortDefDlg* shownSubForm() const { return shown_; }
  COMMPortDefDlg* subFormOfKind(int32_t kind) const;
  // The scan list, for tests: its lines, the line a batch is at, the comm
  // the list was built on.
  const ScanList& scanLines() const { return lines_; }
  int32_t currentLine() const { return current_; }
  DefCord scanCommCord() const { return listCord_; }
  // The scan mode of the next scan-mode batch (0 AUTO, 1 ON, 2 OFF).
  void setBatchScanMode(int32_t mode) { scanMode_ = mode; }
  // The line a batch starts at (as the commands set it).
  void setCurrentLine(int32_t index) { current_ = index; }
  // Builds the list as "Scan Project Devices" (or "Scan Range") does,
  // without running the scan; false when no comm is shown.
  bool buildScanLines(bool fromRange);

 protected:
  // Opens the firmware flashing of the comm: with a viewText, the view of
  // the flashing already running, shown under that text (modeless);
  // without, the flashing form over the model groups (modal).
  virtual void openFirmwareFlashing(ControllerRT* runtime, DefCord commCord, const std::vector<FirmwareGroup>& groups,
                                    const char* viewText);

 private:
  void showPortKind();
  void renameComm(const char* text);
  void chooseKind(int32_t kind);
  DefCord commCord() const;

  // ---- the scan list (commpane_scan.cpp) ----
  // The comm the lines were built on and its runtime, looked up again at
  // every use: a closed project or a removed comm gives none.
  CommDef* listComm() const;
  RuntimeRef listRuntime() const;
  void scanCommand(int id);
  void newLines(ScanList lines);
  void startBatch(int32_t op);
  void runBatch(int32_t op);
  void updateLine(int32_t index);
  bool scanStep(ScanDlg* dlg, char* msg, int msgLen);
  bool readStep(ScanDlg* dlg, char* msg, int msgLen);
  bool writeOrClearStep(ScanDlg* dlg, char* msg, int msgLen, bool clear);
  bool resetStep(ScanDlg* dlg, char* msg, int msgLen);
  bool addStep(ScanDlg* dlg, char* msg, int msgLen);
  bool scanModeStep(ScanDlg* dlg, char* msg, int msgLen);
  // ---- the commands on the selected lines (commpane_devcmds.cpp) ----
  void uploadSelected(int id);
  void updateFirmware();
  void setClock();

  ScanList lines_;
  DefCord listCord_;
  int32_t current_ = 0;
  // A step left the batch held (the form paused with its reason on view):
  // the batch stays at its line until the user closes the form.
  bool batchHeld_ = false;
  char scanRange_[256] = {};
  int32_t scanMode_ = 0;
  char oldPassword_[kScanPasswordSize] = {};
  char newPassword_[kScanPasswordSize] = {};

  CommDef* comm_ = nullptr;  // the project's; looked up again on every setCord
  bool noComm_ = false;
  // Setting controls from code raises their reports: those are no edits.
  bool filling_ = false;
  std::unique_ptr<COMMPortDefDlg> fixed_[5];  // serial, gateway, VeyNet, server gateway, simulated
  std::unique_ptr<COMMPortDefDlg> larkmesh_;  // bound to the shown comm's runtime
  COMMPortDefDlg* shown_ = nullptr;
};

QVDevPagePlus* newCommPane(Form* owner);
