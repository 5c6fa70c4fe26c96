// The project pane (dialog 528): placed like the other panes, shown and
// hidden by the main window. Its controls have no effect yet.
#pragma once

#include "editor/qvdevpage.h"
#include "forms_src/form.h"
#include "qvtoolslib/msgmgr.h"

class ProjectDlgImpl : public Form, public QVDevPage, public MsgBase {
 public:
  explicit ProjectDlgImpl(Form* owner);

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

  void show() override { Show(); }
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  bool command(int32_t) override { return false; }
  void setCord(DefCord cord) override { emptyCord_ = cord.isEmpty(); }

  bool emptyCord() const { return emptyCord_; }

 private:
  bool emptyCord_ = true;
};

// The project pane for the main window.
QVDevPage* newProjectPane(Form* owner);
