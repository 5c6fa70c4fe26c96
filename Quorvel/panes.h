// The panes right of the project tree, as the main window holds them, and
// the factories that make them. Each pane's own form replaces its factory's
// entry; until then the entry makes an empty child form that only places,
// shows and hides itself and remembers what it was handed.
#pragma once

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

enum PaneKind {
  kStartPagePane,
  kNodePane,
  kCommPane,
  kProjectPane,
  kIODevicePane,
  kModbusDevicePane,
  kGraphicPagePane,
  kPaneKindCount,
};

struct PaneFactories {
  std::function<StartPageEditor*(Form* parent, StartPageParent* owner)> startPage;
  std::function<QVDevPage*(Form* parent)> nodePane;
  std::function<QVDevPage*(Form* parent)> commPane;
  std::function<AppPage*(Form* parent)> projectPane;
  std::function<QVDevPage*(Form* parent)> ioDevicePane;
  std::function<QVDevPage*(Form* parent)> modbusDevicePane;
  std::function<QVViewerPage*(Form* parent)> graphicPagePane;
};

// The start page and the project pane, with their own forms.
StartPageEditor* newStartPage(Form* owner, StartPageParent* parent);
QVDevPage* newProjectPane(Form* owner);

// The graphic page pane (page editor and live viewer), made once by the main window.
QVViewerPage* makeViewerEditorMainForm(Form* parent);

// The workbench's factories.
PaneFactories defaultPaneFactories();

// The placeholder pane: an empty child form in the pane area.
class EmptyPane : public Form, public QVDevPagePlus {
 public:
  EmptyPane(Form* parent, PaneKind kind);
  void show() override { Show(); }
  // The pane area's rule: one unit in from the left, below the group's title.
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  bool command(int32_t) override { return false; }
  void setCord(DefCord cord) override { cord_ = cord; }
  void defChanged(DefCord) override {}

  PaneKind kind() const { return kind_; }
  const DefCord& cord() const { return cord_; }

 private:
  PaneKind kind_;
  DefCord cord_;
};

class EmptyPagePane : public Form, public QVViewerPage {
 public:
  explicit EmptyPagePane(Form* parent);
  void show() override { Show(); }
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override { Hide(); }
  bool command(int32_t) override { return false; }
  void setPage(PageDef* page) override { page_ = page; }
  PageDef* page() const { return page_; }

 private:
  PageDef* page_ = nullptr;
};
