// The comm pane (dialog 211): the name and port kind of one comm of a
// controller, the port kind's own sub-form, and Apply, which carries the
// edited comm into the running controller. Edits go straight into the
// project's definitions. The device scan list's controls are on the
// template; their commands are not wired here.
#pragma once

#include <cstdint>
#include <memory>

#include "commDlgs/commportdlg.h"
#include "editor/qvdevpage.h"
#include "forms_src/form.h"
#include "qvtoolslib/msgmgr.h"

class CommDef;

// A node name is used in every DefCord of its subtree, whose name fields
// hold 47 characters.
constexpr int32_t kMaxNodeNameLength = 47;

// A name that every cord below a node can carry: not blank (blanks and
// tabs only), and within the name fields of DefCord.
bool isUsableNodeName(const char* text);

class COMMEditorImpl : public COMMPortDefDlgParent, public Form, public QVDevPagePlus, public MsgBase {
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

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

  // What the pane shows, for its owner's tests.
  CommDef* comm() const { return noComm_ ? nullptr : comm_; }
  bool noComm() const { return noComm_; }
  COMMPortDefDlg* shownSubForm() const { return shown_; }
  COMMPortDefDlg* subFormOfKind(int32_t kind) const;

 private:
  void showPortKind();
  void renameComm(const char* text);
  void chooseKind(int32_t kind);
  DefCord commCord() const;

  CommDef* comm_ = nullptr;  // the project's; looked up again on every setCord
  bool noComm_ = false;
  // Setting controls from code raises their reports: those are no edits.
  bool filling_ = false;
  std::unique_ptr<COMMPortDefDlg> fixed_[5];  // serial, gateway, VeyNet, server gateway, simulated
  std::unique_ptr<COMMPortDefDlg> larkmesh_;  // bound to the shown comm's runtime
  COMMPortDefDlg* shown_ = nullptr;
};

QVDevPagePlus* newCommPane(Form* owner);
