// The I/O device pane's tab host and its notes tab: the five tabs and their
// pages, hiding every page, defChanged only to the identification tab,
// notes stored at every change and cut to the buffer, device switches on
// every tab, and the pictures of dialogs 137 (tabs 3 and 4), 207 and 136.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <string>

#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/iodev/iodevhistory.h"
#include "Quorvel/iodev/iodevhwconfig.h"
#include "Quorvel/iodev/iodevident.h"
#include "Quorvel/iodev/iodevnotes.h"
#include "iodev_fixture.h"

using namespace iodevtest;

namespace {

// The pane over the fake project. It is built on the host form, so it is made after the base SetUp
// and dropped before the base TearDown resets the host.
class DevicePane : public PaneFixture {
 protected:
  std::unique_ptr<IODEVEditor> pane;

  void SetUp() override {
    PaneFixture::SetUp();
    pane = std::make_unique<IODEVEditor>(host.get());
  }
  void TearDown() override {
    pane.reset();
    PaneFixture::TearDown();
  }
  // The device is set before the pane is placed, and the queued events are run last, so the checks
  // that follow see the finished layout.
  void showOn(DeviceDef* d) {
    pane->setCord(cordOf(d));
    pane->place(0, 0, 1000, 640);
    settle();
  }
  QTabBar* tabs() { return pane->Intl()->Window()->findChild<QTabBar*>(); }
  void chooseTab(int index) {
    tabs()->setCurrentIndex(index);
    settle();
  }
  static bool visible(Form* f) { return f->Intl()->Window()->isVisible(); }
  Form* formOf(AppPage* page) { return dynamic_cast<Form*>(page); }
  QPlainTextEdit* notesEdit() {
    return qobject_cast<QPlainTextEdit*>(widgetOf(pane->notes(), IDC_NOTES_EDIT));
  }
  std::string png(const char* name) { return std::string(QV_DIALOG_PNG_DIR) + "/iodev/" + name; }
};

}  // namespace

TEST_F(DevicePane, FiveTabsEachShowingItsPage) {
  showOn(dev1);
  ASSERT_NE(tabs(), nullptr);
  const char* texts[] = {"Identification", "HW Configuration", "Program", "History", "Sequence of operation"};
  ASSERT_EQ(tabs()->count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs()->tabText(i).toStdString(), texts[i]);
  EXPECT_EQ(pane->current(), pane->pageAt(kTabIdent));
  EXPECT_TRUE(visible(pane->ident()));

  chooseTab(kTabHistory);
  EXPECT_EQ(pane->current(), static_cast<AppPage*>(pane->history()));
  EXPECT_TRUE(visible(pane->history()));
  EXPECT_TRUE(pane->history()->Shown());
  EXPECT_FALSE(visible(pane->ident()));
  EXPECT_EQ(pane->history()->Device(), dev1);
  EXPECT_TRUE(renderForm(pane.get(), png("iodev_137_history.png")));

  chooseTab(kTabNotes);
  EXPECT_EQ(pane->current(), static_cast<AppPage*>(pane->notes()));
  EXPECT_TRUE(visible(pane->notes()));
  EXPECT_FALSE(visible(pane->history()));
  EXPECT_FALSE(pane->history()->Shown());
  EXPECT_TRUE(renderForm(pane.get(), png("iodev_137_notes.png")));

  // The current tab chosen again places its page again, still shown.
  pane->newselect(IDC_IODEV_TABS, kTabNotes, 1);
  settle();
  EXPECT_TRUE(visible(pane->notes()));

  chooseTab(kTabHWConfig);
  EXPECT_TRUE(pane->hwConfig()->Visible());
  EXPECT_EQ(pane->hwConfig()->Device(), dev1);
  // The device is switched while the hardware tab is current: the page must follow without a
  // change of tab.
  showOn(dev2);
  EXPECT_EQ(pane->hwConfig()->Device(), dev2);
  settle();
  ASSERT_NE(pane->hwConfig()->Faceplate(), nullptr);
  pane->hwConfig()->Faceplate()->update();
  settle();
  EXPECT_TRUE(renderForm(pane->hwConfig(), png("iodev_136.png")));
  chooseTab(kTabProgram);
  // Hidden by choosing another tab, not by hiding the pane, so this checks the way out of a single
  // page.
  EXPECT_FALSE(pane->hwConfig()->Visible()) << "hidden: the faceplate gave its drawing back";
  EXPECT_TRUE(visible(formOf(pane->program())));
}

TEST_F(DevicePane, ThePageFillsTheTabsAreaAndFollowsTheWindow) {
  showOn(dev1);
  chooseTab(kTabNotes);
  QWidget* notes = pane->notes()->Intl()->Window();
  QWidget* bar = tabs();
  // The page starts at or below the lower edge of the tab bar, so the two do not overlap.
  EXPECT_GE(notes->y(), bar->y() + bar->sizeHint().height());
  const int width = notes->width();
  pane->place(0, 0, 1200, 700);
  settle();
  // The pane went from 1000 to 1200 wide, and the page takes the whole difference of 200.
  EXPECT_EQ(notes->width(), width + 200);
}

TEST_F(DevicePane, HidingThePaneHidesAllFivePages) {
  showOn(dev1);
  // Pages shown by themselves as well as the current one.
  pane->notes()->show();
  pane->history()->show();
  pane->hwConfig()->show();
  settle();
  pane->hide();
  settle();
  // Pages 0 to 4 are all looked at, as three of them were shown directly and the pane's current
  // page alone would not account for them.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(visible(formOf(pane->pageAt(i)))) << i;
  EXPECT_FALSE(pane->history()->Shown());
  EXPECT_FALSE(pane->hwConfig()->Visible());
  EXPECT_FALSE(visible(pane.get()));
}

TEST_F(DevicePane, DefChangedReachesTheIdentificationTabOnly) {
  showOn(dev1);
  auto* apply = qobject_cast<QPushButton*>(widgetOf(pane->ident(), IDC_ID_APPLY));
  ASSERT_NE(apply, nullptr);
  // Enabled by hand, so that the button going off again is the sign that defChanged reached the
  // tab. The call for dev2 must leave it on, the one for dev1 turns it off.
  pane->ident()->Enable(IDC_ID_APPLY, true);
  pane->defChanged(cordOf(dev2));
  EXPECT_TRUE(apply->isEnabled()) << "another device";
  pane->defChanged(cordOf(dev1));
  EXPECT_FALSE(apply->isEnabled());
}

TEST_F(DevicePane, NotesAreStoredAtOnceAndComeBackAfterASwitch) {
  showOn(dev1);
  chooseTab(kTabNotes);
  QTest::keyClicks(notesEdit(), "Pump A");
  settle();
  int32_t size = 0;
  const uint8_t* stored = dev1->getAux(kNotesAuxName, size);
  ASSERT_NE(stored, nullptr);
  // The count of 7 takes the six characters and the literal's own NUL, so the comparison checks
  // the stored size as well as the text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), static_cast<size_t>(size)), std::string("Pump A", 7))
      << "the text and its NUL";
  showOn(dev2);
  EXPECT_EQ(notesEdit()->toPlainText().toStdString(), "");
  // Filling the edit for dev2 must not count as typing, or every device merely looked at would get
  // an empty note stored.
  EXPECT_EQ(dev2->getAux(kNotesAuxName, size), nullptr) << "showing stores nothing";
  showOn(dev1);
  EXPECT_EQ(notesEdit()->toPlainText().toStdString(), "Pump A");
}

TEST_F(DevicePane, ALongerTextIsCutToTheBufferWithItsNul) {
  showOn(dev1);
  chooseTab(kTabNotes);
  // 9000 characters do not fit the buffer of 8192 bytes: 8191 are kept and the last byte is the
  // NUL, which the checks below look for at stored[size - 1].
  notesEdit()->setPlainText(QString(9000, QChar('x')));
  settle();
  int32_t size = 0;
  const uint8_t* stored = dev1->getAux(kNotesAuxName, size);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(size, kNotesBufferSize);
  EXPECT_EQ(stored[size - 1], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored)), std::string(8191, 'x'));
  // Switching away and back fills the edit from the store; until then it could still hold the 9000
  // characters that were set.
  showOn(dev2);
  showOn(dev1);
  EXPECT_EQ(notesEdit()->toPlainText().size(), 8191);

  // A block of an older store, 8192 bytes without a NUL, reads cut as well.
  const std::string old(kNotesBufferSize, 'y');
  // All 8192 bytes are text here, so a reader that looked for the NUL would run past the block.
  // The last byte has to be given up, which leaves 8191.
  dev2->setAux(kNotesAuxName, old.data(), static_cast<int32_t>(old.size()), 0);
  showOn(dev2);
  EXPECT_EQ(notesEdit()->toPlainText().toStdString(), std::string(8191, 'y'));
}

TEST_F(DevicePane, AnEmptyAddressLeavesTheNotesAlone) {
  showOn(dev1);
  chooseTab(kTabNotes);
  QTest::keyClicks(notesEdit(), "kept");
  pane->setCord(DefCord{});
  settle();
  EXPECT_TRUE(pane->notes()->NoDevice());
  // Typed while no device is set: the key must reach neither dev1, shown last, nor its stored
  // note, which is read back below as "kept".
  QTest::keyClicks(notesEdit(), "!");
  settle();
  int32_t size = 0;
  EXPECT_STREQ(reinterpret_cast<const char*>(dev1->getAux(kNotesAuxName, size)), "kept");
  EXPECT_TRUE(pane->ident()->NoDevice());
  EXPECT_EQ(pane->history()->Device(), nullptr);
  EXPECT_EQ(pane->hwConfig()->Device(), nullptr);
}

// Switching devices on every tab, and to none, while shown; the sanitizers
// watch the pages drop what the old device held.
TEST_F(DevicePane, SwitchingDevicesOnEveryTab) {
  showOn(dev1);
  for (int tab = 0; tab < 5; ++tab) {
    chooseTab(tab);
    // The cast gives all the entries one type, which the braced list needs. The null entry is the
    // switch to no device, and the list ends on dev1, which the check after the loop relies on.
    for (DeviceDef* d : {dev2, static_cast<DeviceDef*>(nullptr), dev1, dev2, dev1}) {
      pane->setCord(cordOf(d));
      settle();
    }
    EXPECT_EQ(pane->ident()->Device(), dev1);
  }
  // The device goes from the project while the pane still shows it.
  pane->setCord(DefCord{});
  // The pane has just been set to no device, so no page should still hold dev2 when it is removed.
  // The pointer is cleared next because the device it named has left the comm.
  comm->removeDeviceAt(comm->indexOfDevice(dev2));
  dev2 = nullptr;
  pane->setCord(cordOf(dev1));
  settle();
  EXPECT_EQ(pane->history()->Device(), dev1);
}

TEST_F(DevicePane, NotesPicture) {
  showOn(dev1);
  chooseTab(kTabNotes);
  notesEdit()->setPlainText("1. Start the supply fan.\n2. Open the outside air damper.");
  settle();
  EXPECT_TRUE(renderForm(pane->notes(), png("iodev_207.png")));
}
