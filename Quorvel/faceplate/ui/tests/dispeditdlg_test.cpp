// The display-parameter editor driven through its callbacks while it runs
// modally, with pictures of its three layouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <functional>

#include "Quorvel/faceplate/ui/dispeditdlg.h"
#include "Quorvel/faceplate/ui/faceplate_ids.h"
#include "mainform/mainform.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "model/dispparms.h"
#include "platform/ui/uiwindow.h"
#include "testing/forms/formdriver.h"

namespace {

// The pictures are written for viewing only; these tests do not compare them with stored ones.
const std::string kShots = std::string(QV_DIALOG_PNG_DIR) + "/faceplate/";

// Opens the editor on the device and runs check on it before closing it.
void withEditor(DeviceDef* device, const std::function<void(EditTivra5DispImpl*)>& check,
                const std::string& shot = "") {
  // Qt widgets need an application object, so it must exist before the dialog is built.
  platform::ui::ensureApplication();
  // Shows that the hook really ran; without it a dialog that never appeared would pass with no
  // check made.
  bool ran = false;
  whenShown(IDD_DISP_EDIT, [&](Form* f) {
    auto* dialog = dynamic_cast<EditTivra5DispImpl*>(f);
    ASSERT_NE(dialog, nullptr);
    if (!shot.empty()) {
      EXPECT_TRUE(renderForm(f, kShots + shot));
    }
    check(dialog);
    ran = true;
    // editDeviceDisplay blocks until the dialog closes, so the hook, set up beforehand, has to
    // press Close itself.
    press(f, IDC_DE_CLOSE);
  });
  editDeviceDisplay(nullptr, device);
  EXPECT_TRUE(ran);
}

// A control without a widget counts as not visible, so a false answer does not tell a hidden
// control from an absent one. The same holds for enabled.
bool visible(Form* f, int id) { return widgetOf(f, id) != nullptr && widgetOf(f, id)->isVisible(); }
bool enabled(Form* f, int id) { return widgetOf(f, id) != nullptr && widgetOf(f, id)->isEnabled(); }

// Type 17 is a day/night device and shows six discrete items, 1179 to 1184, along with the
// backlight option. Type 3 shows a seventh, 1185, and no backlight.
TEST(DispEditDlg, FamiliesShowTheirItemsAndOptions) {
  CountedPtr<DeviceDef> vured(newDefaultDevice(17, "Vured", 7, 0));
  withEditor(vured.get(), [](EditTivra5DispImpl* d) {
    EXPECT_EQ(captionOf(d), "         Device Display Configuration");
    for (int id = 1179; id <= 1184; ++id) EXPECT_TRUE(visible(d, id)) << id;
    EXPECT_FALSE(visible(d, 1185));
    EXPECT_EQ(textOf(d, 1182), "Fan2");
    EXPECT_TRUE(visible(d, IDC_DE_BACKLIGHT));
    EXPECT_FALSE(visible(d, IDC_DE_AUTO_BAR));
  }, "dispedit_day_night.png");
  CountedPtr<DeviceDef> vevoz(newDefaultDevice(3, "Vevoz", 8, 0));
  withEditor(vevoz.get(), [](EditTivra5DispImpl* d) {
    for (int id = 1179; id <= 1185; ++id) EXPECT_TRUE(visible(d, id)) << id;
    EXPECT_EQ(textOf(d, 1185), "Auto");
    EXPECT_FALSE(visible(d, IDC_DE_BACKLIGHT));
    EXPECT_FALSE(visible(d, IDC_DE_KEYPAD_LOCK));
  }, "dispedit_hi_med.png");
}

TEST(DispEditDlg, AutoBargraphDisablesTheBarChecks) {
  CountedPtr<DeviceDef> tarvo(newDefaultDevice(22, "Tarvo6D", 7, 0));
  withEditor(tarvo.get(), [&](EditTivra5DispImpl* d) {
    EXPECT_TRUE(visible(d, IDC_DE_AUTO_BAR));
    EXPECT_TRUE(visible(d, IDC_DE_BRIGHTNESS));
    EXPECT_FALSE(visible(d, 1179));
    d->newselect(IDC_DE_BAR_1, -1, 1);
    // 11900 is the check of Bar10, 90 below that of Bar1.
    d->newselect(11900, -1, 1);
    EXPECT_GE(tarvo->findBlock("Bar10"), 0);
    d->newselect(IDC_DE_AUTO_BAR, -1, 1);
    EXPECT_LT(tarvo->findBlock("Bar1"), 0);
    EXPECT_LT(tarvo->findBlock("Bar10"), 0);
    EXPECT_FALSE(enabled(d, IDC_DE_BAR_1));
    // Switching the automatic bargraph off makes the checks usable again but does not bring back
    // the blocks it removed.
    d->newselect(IDC_DE_AUTO_BAR, -1, 0);
    EXPECT_TRUE(enabled(d, IDC_DE_BAR_1));
    EXPECT_LT(tarvo->findBlock("Bar1"), 0);
  }, "dispedit_type22.png");
}

TEST(DispEditDlg, RowsGrowAndTheButtonsFollowTheSelection) {
  CountedPtr<DeviceDef> dev(newDefaultDevice(3, "Vevoz", 7, 0));
  withEditor(dev.get(), [&](EditTivra5DispImpl* d) {
    DispParmList& list = dev->getDispParms();
    // Nothing is selected at the start, so there is no row to append after.
    EXPECT_FALSE(enabled(d, IDC_DE_APPEND));
    d->newselect(formItemId(0, 5004), -1, 1);  // °C/°F on the first entry
    // Ticked twice on purpose: a single untick must still remove the oF block, so the second tick
    // may not add another one.
    d->newselect(formItemId(0, 5004), -1, 1);
    EXPECT_GE(dev->findBlock("oF"), 0);
    d->newselect(formItemId(0, 5004), -1, 0);
    EXPECT_LT(dev->findBlock("oF"), 0);
    // Row 1 lies past the end of the list, and editing it makes the list grow to two entries.
    d->newselect(formItemId(1, 5005), -1, 1);
    ASSERT_EQ(list.count(), 2);
    d->newscrollselect(IDC_DE_LIST, 1);
    EXPECT_TRUE(enabled(d, IDC_DE_APPEND));
    EXPECT_FALSE(enabled(d, IDC_DE_MOVE_DOWN));
    d->Action(IDC_DE_APPEND);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(d->selectedRow(), 2);
    // The last row cannot move down, so the selection stays at 2 and the write mark set earlier is
    // still on row 1.
    d->Action(IDC_DE_MOVE_DOWN);
    EXPECT_EQ(d->selectedRow(), 2);
    EXPECT_EQ(list.at(1)->write, 1);
  });
}

TEST(DispEditDlg, TakesTheSizeItLastHad) {
  CountedPtr<DeviceDef> dev(newDefaultDevice(3, "Vevoz", 7, 0));
  int width = 0, height = 0;
  withEditor(dev.get(), [&](EditTivra5DispImpl* d) {
    d->ResizeItem(0, d->ItemWidth(0) + 80, d->ItemHeight(0) + 60);
    // Lets Qt deliver pending resize events, so that the size read next is the final one and the
    // one the dialog remembers.
    QApplication::processEvents();
    width = d->ItemWidth(0);
    height = d->ItemHeight(0);
  });
  withEditor(dev.get(), [&](EditTivra5DispImpl* d) {
    // Equality also shows that the frame is not added again at each opening.
    EXPECT_EQ(d->ItemWidth(0), width);
    EXPECT_EQ(d->ItemHeight(0), height);
  });
}

// Picks the first candidate offered and remembers what it was asked.
struct PickFirstMainForm : QVMainForm {
  // These overrides exist only because the base form needs them; the test uses chooseTargetDevices
  // alone.
  bool syncDeviceProgram(ControllerRT*, DeviceDef*) override { return false; }
  void enableBlockCommands(bool) override {}
  void enablePasteBlocks() override {}
  char* getProjectName(char* buffer, int) override { return buffer; }
  std::vector<DeviceDef*> chooseTargetDevices(const char* name, const std::vector<DeviceDef*>& candidates,
                                              Form*) override {
    title = name;
    offered = candidates;
    // Needs at least one candidate, which holds because the editor does not ask when there is
    // none.
    return {candidates.front()};
  }
  std::string title;
  std::vector<DeviceDef*> offered;
};

TEST(DispEditDlg, DistCopiesTheEntriesToThePickedDevices) {
  installProject();
  CountedPtr<CommDef> comm(newCommDef(0, 0, "comm1"));
  CountedPtr<DeviceDef> source(newDefaultDevice(3, "Src", 7, 0)), picked(newDefaultDevice(3, "A", 8, 0)),
      other(newDefaultDevice(17, "B", 9, 0));
  // All three share one comm, since the editor offers only devices on the source's own comm.
  for (auto* d : {&source, &picked, &other}) comm->addDevice(*d, -1);
  theProject->getDefaultController()->addComm(comm, -1);
  // A value unlike the source's, to show that copying the entries leaves the target's timing
  // options alone.
  picked->getDispParms().rotateSeconds = 33;
  PickFirstMainForm main;
  setMainForm(&main);
  withEditor(source.get(), [&](EditTivra5DispImpl* d) {
    TextValue code("T1");
    d->newvalue(formItemId(0, 5003), code, -1);
    d->Action(IDC_DE_DIST);
  });
  // Cleared while main still exists, so that no pointer to a destroyed local object stays behind.
  setMainForm(nullptr);
  EXPECT_EQ(main.title, "Display Parameters List");
  // Two of the three devices are offered, as the source is not its own target.
  ASSERT_EQ(main.offered.size(), 2u);
  ASSERT_EQ(picked->getDispParms().count(), 1);
  EXPECT_STREQ(picked->getDispParms().at(0)->code, "T1");
  EXPECT_EQ(picked->getDispParms().rotateSeconds, 33);
  // This device was offered but not picked, so its list must stay empty.
  EXPECT_EQ(other->getDispParms().count(), 0);
  theProject.release();
}

}  // namespace
