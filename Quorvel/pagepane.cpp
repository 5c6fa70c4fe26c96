// The graphic page pane as the main window holds it: the page subsystem's
// pane behind the workbench's QVViewerPage.
#include "QVAPPS/pageedit/viewereditormain.h"
#include "Quorvel/panes.h"

namespace {

class PagePane final : public ViewerEditorMainForm, public QVViewerPage {
 public:
  explicit PagePane(Form* parent) : ViewerEditorMainForm(parent) {}
  void show() override { showPane(); }
  // The pane area's rule, as for every pane of the workbench.
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override {
    ::placePane(*this, x, y, width, height);
    showPane();
  }
  void hide() override { hidePane(); }
  bool command(int32_t id) override { return paneCommand(id); }
  void update() override { paneUpdate(); }
  void setPage(PageDef* page) override { ViewerEditorMainForm::setPage(page); }
};

}  // namespace

QVViewerPage* makeViewerEditorMainForm(Form* parent) { return new PagePane(parent); }
