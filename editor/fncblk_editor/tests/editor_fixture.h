// A block dialog with every common control, a device with a recording comm,
// a recording pane and a catcher of the message boxes the editors show.
#pragma once
#include <QAbstractButton>
#include <QComboBox>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/fncblk_editor/blkeditormgr.h"
#include "editor/fncblk_editor/fncblkeditorhlp.h"
#include "forms_src/form_item.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "forms_src/formvalue.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

constexpr int kPaneTpl = 5601;
constexpr int kBlockTpl = 5602;

inline platform::DialogTemplate paneTemplate() {
  platform::DialogTemplate t;
  t.x = 300;
  t.y = 200;
  t.cx = 300;
  t.cy = 200;
  t.style = platform::ui::kWsPopup | platform::ui::kWsCaption;
  t.caption = "Program";
  t.fontName = "MS Shell Dlg";
  return t;
}

// A dialog with the controls for the fields that blocks have in common. Tests that need more
// controls copy it and add theirs below.
inline platform::DialogTemplate blockTemplate() {
  using namespace platform::ui;
  constexpr uint32_t v = kWsChild | kWsVisible | kWsTabStop;
  platform::DialogTemplate t;
  t.cx = 220;
  t.cy = 170;
  t.style = kWsPopup | kWsCaption | kWsSysMenu;
  t.caption = "Analog Value";
  t.fontName = "MS Shell Dlg";
  // Each row gives class, text, id, style, extended style, position and size. Labels share the id
  // -1, as nothing looks them up. Float32 carries the group style and Int16 does not, which makes
  // the two one radio group. Cancel has no visible style and so stays hidden. The height of the
  // combo box includes its opened list.
  t.controls = {
      {"STATIC", "Name:", -1, v, 0, 8, 10, 40, 8},
      {"EDIT", "", kCtlName, v, 0, 50, 8, 80, 12},
      {"STATIC", "Reg No.", -1, v, 0, 140, 10, 30, 8},
      {"EDIT", "", kCtlRegister, v | kEsNumber, 0, 172, 8, 40, 12},
      {"STATIC", "Description ", -1, v, 0, 8, 26, 60, 8},
      {"EDIT", "", kCtlDescription, v | kEsMultiLine, 0, 8, 36, 204, 30},
      {"BUTTON", "Float32", kCtlFloat32, v | kBsAutoRadioButton | kWsGroup, 0, 8, 72, 50, 10},
      {"BUTTON", "Int16", kCtlInt16, v | kBsAutoRadioButton, 0, 60, 72, 50, 10},
      {"BUTTON", "Accept Broadcasts", kCtlBroadcasts, v | kBsAutoCheckBox, 0, 8, 86, 90, 10},
      {"BUTTON", "Allow Manual Override", kCtlManualOverride, v | kBsAutoCheckBox, 0, 110, 86, 100, 10},
      {"STATIC", "Units:", -1, v, 0, 8, 102, 30, 8},
      {"EDIT", "", kCtlUnits, v, 0, 40, 100, 50, 12},
      {"COMBOBOX", "", kCtlFormat, v | kCbsDropDownList, 0, 110, 100, 60, 80},
      {"STATIC", "Scale:", -1, v, 0, 8, 120, 30, 8},
      {"EDIT", "", kCtlScaleLow, v, 0, 40, 118, 50, 12},
      {"STATIC", "-->", -1, v, 0, 94, 120, 14, 8},
      {"EDIT", "", kCtlScaleHigh, v, 0, 110, 118, 50, 12},
      {"BUTTON", "close", kCtlClose, v, 0, 110, 146, 50, 14},
      {"BUTTON", "Help ?", kCtlHelp, v, 0, 164, 146, 50, 14},
      {"BUTTON", "Cancel", kCtlCancel, kWsChild, 0, 0, 0, 10, 10},
  };
  return t;
}

// Records what reaches a helper; takes the ids it is told to.
struct ProbeHelper : EditorHelper {
  // Not owned; the log must outlive the helper. Several helpers may share one log, which then
  // shows the order of their calls.
  std::vector<std::string>* log;
  int32_t takes;
  ProbeHelper(std::vector<std::string>* l, int32_t t) : log(l), takes(t) {}
  void load() override { log->push_back("load"); }
  // The block index is compared with takes just as the control ids are.
  bool dropBlock(int32_t i) override { return rec("drop", i); }
  bool action(int32_t id) override { return rec("action", id); }
  bool newvalue(int32_t id, FormValue&, int32_t) override { return rec("value", id); }
  bool newselect(int32_t id, int32_t, int32_t) override { return rec("select", id); }
  // Writes the entry first and then answers, so calls that are not taken appear as well. With
  // takes at 1009, action(1009) logs "action 1009" and returns true, while action(1010) logs its
  // entry and returns false.
  bool rec(const char* what, int32_t id) {
    log->push_back(std::string(what) + " " + std::to_string(id));
    return id == takes;
  }
};

// Stands in for the pane that hosts the manager and counts the edits reported to it.
struct RecordingPane : BlkEditorMgrParent {
  int edits = 0;
  void BlockEdited() override { ++edits; }
};

// Stands in for the owner of the device. It keeps the flags of every change in order of arrival
// and answers the other questions as if there were no further device.
struct RecordingComm : DeviceDefParent {
  std::vector<uint32_t> changes;
  void changed(uint32_t flags, int32_t) override { changes.push_back(flags); }
  // Fills the caller's object with a fixed place and returns the same object, whatever device was
  // asked about.
  DefCord& getDeviceCord(DefCord& out, DeviceDef*, const uint8_t*) override {
    out = DefCord::forController("DefaultController");
    out.level = 3;
    out.deviceAddress = 7;
    return out;
  }
  void collectRemoteSources(DeviceBlockRefSet&) override {}
  void collectModbusSources(MBSourceSet&) override {}
  DeviceDef* getDeviceByAddress(int32_t) override { return nullptr; }
  MutableNameList* getCommNames() override { return nullptr; }
  DeviceDef* getInternalDevice() override { return nullptr; }
};

// Answers every message box with OK and keeps its caption and text.
struct MessageCatcher {
  // Filled in step, one entry in each per box. Both are declared before the timer, so they are
  // still there while the timer is destroyed.
  std::vector<std::string> texts, captions;
  QTimer timer;
  // A message box runs its own event loop and holds the caller until it is answered, so the test
  // cannot answer it in the next statement. The timer fires inside that loop and does it. The
  // catcher must exist before the action that may show a box.
  MessageCatcher() {
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      // Null when no modal window is open and also when it is something other than a message box;
      // such a window is left alone.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      texts.push_back(box->text().toStdString());
      captions.push_back(box->windowTitle().toStdString());
      box->accept();
    });
    timer.start();
  }
};

// Counts whole entries that are equal, not entries containing the text.
inline int countOf(const std::vector<std::string>& log, const std::string& entry) {
  int n = 0;
  for (const auto& e : log) n += e == entry ? 1 : 0;
  return n;
}

// A pane with a manager whose editors makeEditor builds, over a device of
// type 21 whose changes the recording comm keeps.
class EditorFixture : public ::testing::Test {
 protected:
  // Called through the manager's callback. A type the test does not handle returns null.
  virtual FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* host) = 0;
  // Runs before the first form is built. An override replaces this registration, so a test that
  // still wants the common dialog must register it itself.
  virtual void registerTemplates() { registerDialogTemplate(kBlockTpl, blockTemplate()); }

  // The order matters: widgets need the application, forms need their registered templates, and
  // the manager takes the form and the host.
  void SetUp() override {
    platform::ui::ensureApplication();
    registerDialogTemplate(kPaneTpl, paneTemplate());
    registerTemplates();
    pane = std::make_unique<Form>(kPaneTpl);
    pane->MoveTo(300, 200);
    device.reset(newDefaultDevice(21, "Dev", 7, 0));
    device->setParent(&comm);
    // Counts each request by block type before building, so a test can tell a reused editor from a
    // new one. The callback holds this fixture by address.
    mgr.reset(makeBlkEditorMgr(pane.get(), &host, [this](int32_t type, Form* parent, BlkEditorMgrParent* h) {
      ++made[type];
      return makeEditor(type, parent, h);
    }));
  }
  // The manager goes first because it was given the address of the form. Then the forms still
  // listed by the application are closed, always the first one, until none is left for the next
  // test.
  void TearDown() override {
    mgr.reset();
    pane.reset();
    while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
    // No event loop runs between tests, so widgets marked for later deletion are deleted here.
    platform::ui::flushDeferredDeletes();
  }
  // Builds a block, adds it to the device and returns a plain pointer; the device keeps the block
  // alive. A test that replaces the device must fetch its blocks again.
  FncBlkDef* add(int32_t type, const char* name, int32_t reg = kUnsetRegister, int32_t format = 0) {
    CountedPtr<FncBlkDef> b(newBlockDef(type, name, 0));
    b->reg = reg;
    b->registerFormat = format;
    device->addBlock(b);
    // Adding a block may itself be reported as a change. Clearing here lets the tests compare the
    // whole list with what the editor caused.
    comm.changes.clear();
    return b.get();
  }
  // Opens by the block's index in the device, looked up at the call, so blocks added in between do
  // no harm. An editor already open is left to the manager.
  FncBlkEditor* open(FncBlkDef* b, bool readOnly = false, int32_t x = 400, int32_t y = 300) {
    mgr->OpenEditor(x, y, device.get(), device->indexOfBlockDef(b), readOnly);
    return mgr->CurrentEditor();
  }
  std::string text(Form* f, int id) { return controlText(*f->Intl()->Window()->control(id)); }
  std::string text(int id) { return text(mgr->CurrentEditor(), id); }
  QWidget* widget(Form* f, int id) { return f->Intl()->Window()->control(id)->widget; }
  // Enters a text as if typed into the control. The result tells whether the editor took the
  // event, not whether the text was accepted.
  bool value(Form* f, int id, const char* t) {
    TextValue v(t);
    return f->newvalue(id, v, -1);
  }
  bool value(int id, const char* t) { return value(mgr->CurrentEditor(), id, t); }

  // The open editor's controls as the user sees and works them.
  QComboBox* comboOf(int id) { return qobject_cast<QComboBox*>(widget(mgr->CurrentEditor(), id)); }
  std::vector<std::string> entries(int id) {
    std::vector<std::string> out;
    QComboBox* cb = comboOf(id);
    for (int i = 0; i < cb->count(); ++i) out.push_back(cb->itemText(i).toStdString());
    return out;
  }
  std::string current(int id) { return comboOf(id)->currentText().toStdString(); }
  // The user picks entry ix of a list.
  void choose(int id, int ix) {
    QComboBox* cb = comboOf(id);
    // A failed check leaves this function but not the test that called it.
    ASSERT_LT(ix, cb->count());
    cb->setCurrentIndex(ix);
    // Qt emits activated for the user's choices and not for setCurrentIndex, so it is sent by
    // hand.
    Q_EMIT cb->activated(ix);
  }
  void click(int id) { qobject_cast<QAbstractButton*>(widget(mgr->CurrentEditor(), id))->click(); }
  bool checked(int id) { return qobject_cast<QAbstractButton*>(widget(mgr->CurrentEditor(), id))->isChecked(); }
  // Asks whether the control itself was hidden, which does not depend on its window being on the
  // screen.
  bool shown(int id) { return !widget(mgr->CurrentEditor(), id)->isHidden(); }
  bool enabled(int id) { return widget(mgr->CurrentEditor(), id)->isEnabled(); }

  std::unique_ptr<Form> pane;
  CountedPtr<DeviceDef> device;
  RecordingComm comm;
  RecordingPane host;
  std::unique_ptr<BlkEditorMgr> mgr;
  // Requests for a new editor, by block type.
  std::map<int32_t, int> made;
};
