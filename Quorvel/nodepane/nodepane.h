// The network node pane (dialog 215): a tab host with the node's
// identification tab, the program tab of the node's own device and that
// device's history tab (the device panes' IODEVHistory). The pages are made with the pane and re-targeted by
// every setCord; the one shown lies in the tab control's display area.
#pragma once

#include <cstdint>

#include "Quorvel/nodepane/nodeident.h"
#include "editor/qvdevpage.h"
#include "forms_src/form.h"

class ControllerDefEditor : public Form, public QVDevPagePlus {
 public:
  static constexpr int kTabCount = 3;
  enum Tab { kIdentTab = 0, kProgramTab = 1, kHistoryTab = 2 };

  explicit ControllerDefEditor(Form* parent);
  ~ControllerDefEditor() override;
  ControllerDefEditor(const ControllerDefEditor&) = delete;
  ControllerDefEditor& operator=(const ControllerDefEditor&) = delete;

  // AppPage / QVDevPage / QVDevPagePlus
  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override;
  bool command(int32_t id) override { return current_ != nullptr && current_->command(id); }
  void update() override {}
  void setCord(DefCord cord) override;
  void defChanged(DefCord cord) override { ident_->defChanged(cord); }

  bool newselect(int id, int ix, int select) override;
  void sized() override;

  void showTab(QVDevPage* page);
  // The program and history tabs let go of the node's own device (its
  // definitions are about to be replaced).
  void releaseDeviceTabs();

  ControllerDefIdent* ident() const { return ident_; }
  QVDevPage* page(int tab) const { return pages_[tab]; }
  QVDevPage* current() const { return current_; }

 private:
  void placeCurrent();
  // The own device's cord again to the program and history tabs, whose
  // runtime was replaced.
  void retargetDeviceTabs();

  ControllerDefIdent* ident_ = nullptr;
  QVDevPage* pages_[kTabCount] = {};
  QVDevPage* current_ = nullptr;
  DefCord ownCord_;  // the node's own device; empty without one
  int tabBarHeight_ = 0;
};

// The pane for the main window.
QVDevPagePlus* newNodePane(Form* parent);
