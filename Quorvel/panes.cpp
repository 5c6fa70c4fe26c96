#include "Quorvel/panes.h"

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/iodev/mbdeveditor.h"
#include "Quorvel/nodepane/nodepane.h"

#include "forms_src/formintl.h"
#include "platform/resources.h"
#include "platform/ui/uistyles.h"

namespace {

// The placeholder's template, registered in code: it is no resource of the
// program, only a stand-in until a pane brings its own dialog.
constexpr int kEmptyPaneTemplate = 30001;

int emptyPaneTemplate() {
  static const bool registered = [] {
    platform::DialogTemplate t;
    t.cx = 200;
    t.cy = 100;
    t.style = platform::ui::kWsChild;
    t.fontName = "MS Shell Dlg";
    registerDialogTemplate(kEmptyPaneTemplate, t);
    return true;
  }();
  (void)registered;
  return kEmptyPaneTemplate;
}

}  // namespace

// Hidden until placed: a shown child of the main window would lie over the
// tree and take its clicks.
EmptyPane::EmptyPane(Form* parent, PaneKind kind) : Form(emptyPaneTemplate(), nullptr, parent, true), kind_(kind) {
  Hide();
}

void EmptyPane::place(int32_t x, int32_t y, int32_t width, int32_t height) { placePane(*this, x, y, width, height); }

EmptyPagePane::EmptyPagePane(Form* parent) : Form(emptyPaneTemplate(), nullptr, parent, true) { Hide(); }

void EmptyPagePane::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  placePane(*this, x, y, width, height);
}

PaneFactories defaultPaneFactories() {
  PaneFactories f;
  f.startPage = [](Form* parent, StartPageParent* owner) { return newStartPage(parent, owner); };
  f.nodePane = [](Form* parent) -> QVDevPage* { return newNodePane(parent); };
  f.commPane = [](Form* parent) -> QVDevPage* { return newCommPane(parent); };
  f.projectPane = [](Form* parent) -> AppPage* { return newProjectPane(parent); };
  f.ioDevicePane = [](Form* parent) -> QVDevPage* { return newIODEVEditor(parent); };
  f.modbusDevicePane = [](Form* parent) -> QVDevPage* { return newMBDEVEditor(parent); };
  f.graphicPagePane = [](Form* parent) { return makeViewerEditorMainForm(parent); };
  return f;
}
