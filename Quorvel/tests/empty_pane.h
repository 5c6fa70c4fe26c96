// A stand-in pane for the main window's tests: an empty child form in the
// pane area that places, shows and hides itself and remembers the cord it
// was handed. Its dialog template is registered in code: it is no resource
// of the program.
#pragma once

#include "Quorvel/mainwnd/panekinds.h"
#include "forms_src/formintl.h"
#include "platform/resources.h"
#include "platform/ui/uistyles.h"

class EmptyPane : public Form, public QVDevPagePlus {
 public:
  // Hidden until placed: a shown child of the main window would lie over
  // the tree and take its clicks.
  EmptyPane(Form* parent, PaneKind kind) : Form(templateId(), nullptr, parent, true), kind_(kind) { Hide(); }
  void show() override { Show(); }
  // The pane area's rule: one unit in from the left, below the group's title.
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override { placePane(*this, x, y, width, height); }
  void hide() override { Hide(); }
  bool command(int32_t) override { return false; }
  void setCord(DefCord cord) override { cord_ = cord; }
  void defChanged(DefCord) override {}

  PaneKind kind() const { return kind_; }
  const DefCord& cord() const { return cord_; }

 private:
  static int templateId() {
    constexpr int kTemplate = 30001;
    static const bool registered = [] {
      platform::DialogTemplate t;
      t.cx = 200;
      t.cy = 100;
      t.style = platform::ui::kWsChild;
      t.fontName = "MS Shell Dlg";
      registerDialogTemplate(kTemplate, t);
      return true;
    }();
    (void)registered;
    return kTemplate;
  }

  PaneKind kind_;
  DefCord cord_;
};
