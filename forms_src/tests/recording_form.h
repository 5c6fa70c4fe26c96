// A form that records every callback it receives, and the templates the
// framework tests open.
#pragma once

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

namespace formtest {

using namespace platform::ui;

// Gives the form tests small dialogs to open and a form that writes down what the framework calls
// on it. A test runs registerTemplates first, then makes a RecordingForm on one of the ids;
// callbacks arrive in its overrides, which log or count them, and fields and hooks set by the test
// can steer some of the answers. waitFor keeps the event loop running until a condition holds, and
// closeAll empties the shared theFormApp so the next test starts without leftover forms.
constexpr int kMainTpl = 100;     // OK, Cancel, edits, buttons, lists, menu 200
constexpr int kPlainTpl = 101;    // an edit and a button: no Cancel, no menu
constexpr int kChildTpl = 102;    // a child template (sub-form)
constexpr int kMenuOnlyTpl = 103; // menu but no Cancel
constexpr int kApplyDefTpl = 104; // an edit and "Apply" as the default button
constexpr int kMenuId = 200;
constexpr uint32_t kVis = kWsChild | kWsVisible | kWsTabStop;

inline platform::DialogTemplate mainTemplate() {
  platform::DialogTemplate t;
  t.cx = 300;
  t.cy = 200;
  t.style = kWsPopup | kWsCaption | kWsSysMenu | kWsThickFrame | kWsVisible;
  t.caption = "Recording";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.menuId = kMenuId;
  // kWsGroup on 1010 starts the radio group, so 1011 and 1012 belong with it.
  t.controls = {
      {"BUTTON", "OK", 1, kVis | kBsDefPushButton, 0, 180, 180, 50, 14},
      {"BUTTON", "Cancel", 2, kVis, 0, 240, 180, 50, 14},
      {"EDIT", "", 1002, kVis, 0, 10, 10, 100, 12},
      {"EDIT", "", 1003, kVis, 0, 10, 30, 100, 12},
      {"BUTTON", "Flag", 1004, kVis | kBsAutoCheckBox, 0, 10, 50, 60, 10},
      {"BUTTON", "Apply", 1005, kVis, 0, 120, 10, 50, 14},
      {"BUTTON", "One", 1010, kVis | kBsAutoRadioButton | kWsGroup, 0, 10, 70, 40, 10},
      {"BUTTON", "Two", 1011, kVis | kBsAutoRadioButton, 0, 60, 70, 40, 10},
      {"BUTTON", "Three", 1012, kVis | kBsAutoRadioButton, 0, 110, 70, 40, 10},
      {"COMBOBOX", "", 1020, kVis | kCbsDropDownList, 0, 10, 90, 80, 60},
      {"LISTBOX", "", 1021, kVis, 0, 100, 90, 80, 40},
      {"msctls_trackbar32", "", 1030, kVis, 0, 190, 90, 100, 15},
      {"STATIC", "Status", 1040, kVis, 0, 10, 150, 200, 8},
  };
  return t;
}

inline platform::DialogTemplate plainTemplate(int id) {
  platform::DialogTemplate t;
  t.cx = 150;
  t.cy = 60;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Plain " + std::to_string(id);
  t.fontName = "MS Shell Dlg";
  t.controls = {
      {"EDIT", "", 1002, kVis, 0, 10, 10, 100, 12},
      {"BUTTON", "Apply", 1005, kVis, 0, 10, 30, 50, 14},
  };
  if (id == kMenuOnlyTpl) t.menuId = kMenuId;
  // Index 1 is the Apply button, so the order of the list above matters here.
  if (id == kApplyDefTpl) t.controls[1].style |= kBsDefPushButton;
  return t;
}

inline platform::DialogTemplate childTemplate() {
  platform::DialogTemplate t;
  t.x = 10;
  t.y = 10;
  t.cx = 100;
  t.cy = 50;
  t.style = kWsChild | kWsVisible;
  t.fontName = "MS Shell Dlg";
  t.controls = {{"EDIT", "", 1002, kVis, 0, 5, 5, 80, 12}};
  return t;
}

inline platform::MenuTemplate mainMenu() {
  platform::MenuTemplate m;
  platform::MenuItem file{"&File", 0, platform::kMenuPopup, {}};
  file.children.push_back({"Open", 40013, 0, {}});
  file.children.push_back({"Exit", 40014, 0, {}});
  // push_back copies the popup, so its children have to be in it by now.
  m.items.push_back(file);
  return m;
}

inline void registerTemplates() {
  registerDialogTemplate(kMainTpl, mainTemplate());
  registerDialogTemplate(kPlainTpl, plainTemplate(kPlainTpl));
  registerDialogTemplate(kMenuOnlyTpl, plainTemplate(kMenuOnlyTpl));
  registerDialogTemplate(kApplyDefTpl, plainTemplate(kApplyDefTpl));
  registerDialogTemplate(kChildTpl, childTemplate());
  registerMenuTemplate(kMenuId, mainMenu());
}

class RecordingForm : public Form {
 public:
  // With sharedLog several forms write into one list in call order, and name tells their lines
  // apart; the list must outlive them. Callbacks made while the Form constructor runs go to Form's
  // own versions and are not logged, as this class does not exist yet.
  RecordingForm(int tpl, const ItemDef* const* defs = nullptr, Form* parent = nullptr, bool owner = false,
                std::vector<std::string>* sharedLog = nullptr, std::string name = "")
      : Form(tpl, defs, parent, owner), log(sharedLog ? *sharedLog : ownLog), name_(std::move(name)) {}
  ~RecordingForm() override {
    if (destroyed != nullptr) *destroyed = true;
  }

  bool Action(int id) override {
    add("Action " + std::to_string(id));
    // A hook replaces the base handling entirely; without one the id goes on to Form::Action. It
    // has been logged in either case.
    if (onAction) return onAction(id);
    return Form::Action(id);
  }
  bool newvalue(int id, FormValue& v, int ix) override {
    add("newvalue " + std::to_string(id) + " '" + v.Text() + "' " + std::to_string(ix));
    return acceptValues;
  }
  bool newselect(int id, int ix, int select) override {
    add("newselect " + std::to_string(id) + " " + std::to_string(ix) + " " + std::to_string(select));
    return true;
  }
  void sized() override { add("sized"); }
  void timer() override { ++ticks; }
  bool closing() override {
    add("closing");
    return true;
  }
  void focus(int id, bool gained) override {
    if (recordFocus) add("focus " + std::to_string(id) + (gained ? " 1" : " 0"));
  }
  void usermsg(intptr_t w, intptr_t l) override {
    add("usermsg " + std::to_string(w) + " " + std::to_string(l));
    userThread = std::this_thread::get_id();
    if (onUser) onUser(w, l);
  }

  bool has(const std::string& s) const {
    for (const auto& e : log) {
      // Whole lines are compared, not parts: with the name "a", has("sized") finds "a: sized" and
      // also a bare "sized" from an unnamed form sharing the log.
      if (e == s || e == name_ + ": " + s) return true;
    }
    return false;
  }
  QWidget* widget(int id) const { return Intl()->Window()->control(id)->widget; }
  UiWindow* window() const { return Intl()->Window(); }

  std::vector<std::string> ownLog;
  std::vector<std::string>& log;
  int ticks = 0;
  bool acceptValues = true;
  bool recordFocus = false;
  bool* destroyed = nullptr;
  std::thread::id userThread;
  std::function<bool(int)> onAction;
  std::function<void(intptr_t, intptr_t)> onUser;

 private:
  void add(const std::string& s) { log.push_back(name_.empty() ? s : name_ + ": " + s); }
  std::string name_;
};

template <class F>
bool waitFor(F pred, int ms = 5000) {
  // Tests the condition before the first wait, so a true one costs no delay; ms = 2000 allows up
  // to 200 waits of 10 ms. The condition is evaluated again for the result, so it must be
  // repeatable and free of side effects.
  for (int waited = 0; !pred() && waited < ms; waited += 10) QTest::qWait(10);
  return pred();
}

// Gives a window the keyboard focus on a control, as a click would.
inline void focusControl(RecordingForm& f, int id) {
  UiWindow* w = f.window();
  w->activateWindow();
  // activateWindow only asks the window system, whose answer comes later; this sets Qt's active
  // window at once, so the focus below takes effect now.
  QApplication::setActiveWindow(w);
  f.widget(id)->setFocus(Qt::MouseFocusReason);
}

// Closes and drops whatever a test left open.
inline void closeAll() {
  while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
  // The loop takes entry 0 each time because the list shrinks as forms close, so each Close has to
  // lower Count for it to end. Deletes queued by the closing are run last.
  theFormApp.PurgeDeleted();
  flushDeferredDeletes();
}

}  // namespace formtest
