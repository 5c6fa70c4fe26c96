// The panes right of the project tree as the main window holds them: one
// pane of each kind, made from the table it is handed (the workbench's is
// defaultPaneFactories, Quorvel/panes.h). The main window knows the panes
// only through these interfaces and the kinds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "editor/qvdevpage.h"
#include "forms_src/form.h"

class PageDef;

// The graphic page pane: a pane that shows one page of the project.
class QVViewerPage : public AppPage {
 public:
  virtual void setPage(PageDef* page) = 0;
};

// What the start page asks of its owner.
class StartPageParent {
 public:
  virtual ~StartPageParent() = default;
  virtual void openProject(const char* path) = 0;
};

// The start page: a pane with the list of recent projects.
class StartPageEditor : public AppPage {
 public:
  // Writes the list file.
  virtual void saveRecent() = 0;
  // Puts a path at the head of the list.
  virtual void addRecent(const char* path) = 0;
};

// The kinds, in the order the main window makes them. The start page is a
// StartPageEditor, the graphic page pane a QVViewerPage, the node, comm and
// device panes QVDevPages.
enum PaneKind : int32_t {
  kStartPagePane,
  kNodePane,
  kCommPane,
  kProjectPane,
  kIODevicePane,
  kModbusDevicePane,
  kGraphicPagePane,
  kPaneKindCount,
};

// The panes that show a definition of the tree through its cord.
constexpr PaneKind kDefinitionPaneKinds[] = {kNodePane, kCommPane, kIODevicePane, kModbusDevicePane};

// Which panes let go of what they show, by the level of what went: a node
// takes every definition pane with it, a comm the comm and device panes.
enum class PaneRelease : int32_t { kAll, kNode, kCommAndDevices, kDevices };

// How one kind of pane is made, and how it lets go of the device
// definitions below a node that are about to be replaced (none: the comm
// and device panes' own release covers it).
struct PaneFactory {
  std::function<AppPage*(Form* parent, StartPageParent* owner)> make;
  std::function<void(AppPage* pane)> releaseDevices;
};

// The factory table, a row per kind.
using PaneFactories = std::array<PaneFactory, kPaneKindCount>;
