// The one file that knows every pane: a row per pane kind with its maker.
#include "Quorvel/panes.h"

#include <iterator>

#include "Quorvel/commpane/commpane.h"
#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/iodev/mbdeveditor.h"
#include "Quorvel/mainwnd/projectpane.h"
#include "Quorvel/mainwnd/startpage.h"
#include "Quorvel/nodepane/nodepane.h"

namespace {

// Makers share one signature so that a single table can hold them, although only the start page
// uses owner. A null releaseDevices marks a pane with nothing to release.
struct PaneRow {
  PaneKind kind;
  AppPage* (*make)(Form* parent, StartPageParent* owner);
  void (*releaseDevices)(AppPage* pane);
};

// The node pane's program and history tabs show the node's own device.
void releaseNodeDeviceTabs(AppPage* pane) {
  // The cast yields null for any other kind of pane, and the call then does nothing.
  if (auto* node = dynamic_cast<ControllerDefEditor*>(pane)) node->releaseDeviceTabs();
}

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
constexpr PaneRow kPaneRows[] = {
    {kStartPagePane, [](Form* parent, StartPageParent* owner) -> AppPage* { return newStartPage(parent, owner); },
     nullptr},
    {kNodePane, [](Form* parent, StartPageParent*) -> AppPage* { return newNodePane(parent); },
     releaseNodeDeviceTabs},
    {kCommPane, [](Form* parent, StartPageParent*) -> AppPage* { return newCommPane(parent); }, nullptr},
    {kProjectPane, [](Form* parent, StartPageParent*) -> AppPage* { return newProjectPane(parent); }, nullptr},
    {kIODevicePane, [](Form* parent, StartPageParent*) -> AppPage* { return newIODEVEditor(parent); }, nullptr},
    {kModbusDevicePane, [](Form* parent, StartPageParent*) -> AppPage* { return newMBDEVEditor(parent); }, nullptr},
    {kGraphicPagePane, [](Form* parent, StartPageParent*) -> AppPage* { return makeViewerEditorMainForm(parent); },
     nullptr},
};
// This compares counts only; each kind must also appear just once, since a second row would
// overwrite the first below.
static_assert(std::size(kPaneRows) == static_cast<size_t>(kPaneKindCount), "a row for every pane kind");

}  // namespace

// Entries are placed by row.kind, so the order of the rows is free.
PaneFactories defaultPaneFactories() {
  PaneFactories f;
  for (const PaneRow& row : kPaneRows) {
    f[row.kind].make = row.make;
    // A row without a release function leaves the entry's default untouched.
    if (row.releaseDevices != nullptr) f[row.kind].releaseDevices = row.releaseDevices;
  }
  return f;
}
