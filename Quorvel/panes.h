// The workbench's panes: the one table that knows every pane right of the
// project tree, and the makers of the panes that have no folder of their own.
#pragma once

#include "Quorvel/mainwnd/panekinds.h"

// The workbench's pane table.
PaneFactories defaultPaneFactories();

// The graphic page pane (page editor and live viewer), made once by the main window.
QVViewerPage* makeViewerEditorMainForm(Form* parent);
