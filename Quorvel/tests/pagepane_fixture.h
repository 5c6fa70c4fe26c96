// A workbench on its page pane: the pane's editor and viewer controls,
// registered once per test program as the workbench's start-up does, and a
// main window started with the page pane in reach.
#pragma once

#include <string>

#include "QVAPPS/live/viewerqv.h"
#include "QVAPPS/live/viewerqv_impl.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "QVAPPS/pageedit/vieweditorqv.h"
#include "QVAPPS/pageedit/viewereditormain.h"
#include "main_fixture.h"
#include "mainform/mainform.h"

inline void registerPageControlsOnce() {
  static const bool registered = [] {
    registerViewEditorqvControl(kPageEditorControlId);
    registerViewerqvControl(kWorkbenchViewerControlId);
    return true;
  }();
  (void)registered;
}

class PagePaneBench : public Workbench {
 protected:
  // Starts the all-menus workbench on the project at path ("" for none),
  // installed as theMainForm as the program's start-up does.
  void startOnPages(const std::string& path) {
    registerPageControlsOnce();
    makeItemPasteBuffer();
    start(Oem::kAllOn, path);
    setMainForm(main);
    pane = dynamic_cast<ViewerEditorMainForm*>(main->pane(kGraphicPagePane));
    ASSERT_NE(pane, nullptr);
  }
  ViewerqvImpl* viewer() { return dynamic_cast<ViewerqvImpl*>(pane->Viewer()); }

  ViewerEditorMainForm* pane = nullptr;
};
