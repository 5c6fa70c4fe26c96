// IODEVEditor: the I/O device pane (dialog 137), a tab control with five
// pages, each a pane of its own on the same device: "Identification",
// "HW Configuration", "Program", "History" and "Sequence of operation".
// The pages are built once with the pane; setCord reaches all of them,
// defChanged only the identification page.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/qvdevpage.h"
#include "forms_src/form.h"

class IODEVHistory;
class IODEVHWConfig;
class IODEVIdent;
class IODEVNotes;

enum IODEVTab : int32_t { kTabIdent = 0, kTabHWConfig = 1, kTabProgram = 2, kTabHistory = 3, kTabNotes = 4 };

class IODEVEditor : public QVDevPagePlus, public Form {
 public:
  explicit IODEVEditor(Form* parent);
  ~IODEVEditor() override;
  IODEVEditor(const IODEVEditor&) = delete;
  IODEVEditor& operator=(const IODEVEditor&) = delete;

  void show() override;
  void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void hide() override;
  bool command(int32_t id) override;
  void setCord(DefCord cord) override;
  void defChanged(DefCord cord) override;

  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;
  void sized() override;
  void usermsg(intptr_t wparam, intptr_t lparam) override;

  // The page of a tab index (null outside 0..4), the current one and its index.
  AppPage* pageAt(int32_t index) const;
  AppPage* current() const { return current_; }
  int32_t currentIndex() const { return currentIndex_; }
  const DefCord& cord() const { return cord_; }
  IODEVIdent* ident() const { return ident_.get(); }
  IODEVNotes* notes() const { return notes_.get(); }
  IODEVHWConfig* hwConfig() const { return hwConfig_.get(); }
  QVDevPage* program() const { return program_.get(); }
  IODEVHistory* history() const { return history_.get(); }

 private:
  void selectPage(AppPage* page);

  DefCord cord_;
  // Made in this order; child forms of this one, so they go first.
  std::unique_ptr<IODEVIdent> ident_;
  std::unique_ptr<IODEVNotes> notes_;
  std::unique_ptr<IODEVHWConfig> hwConfig_;
  std::unique_ptr<QVDevPage> program_;
  std::unique_ptr<IODEVHistory> history_;
  AppPage* current_ = nullptr;
  int32_t currentIndex_ = 0;
  bool shown_ = false;
  // Inside place: the pane's own resize leaves the page to place.
  bool placing_ = false;
  // A resize from outside place has posted one re-placement of the page.
  bool replacePosted_ = false;
};

QVDevPagePlus* newIODEVEditor(Form* parent);
