// The page pane's editor and viewer controls, registered once per test
// program as the workbench's start-up does.
#pragma once

#include "QVAPPS/live/viewerqv.h"
#include "QVAPPS/pageedit/vieweditorqv.h"

inline void registerPageControlsOnce() {
  static const bool registered = [] {
    registerViewEditorqvControl(kPageEditorControlId);
    registerViewerqvControl(kWorkbenchViewerControlId);
    return true;
  }();
  (void)registered;
}
