// A modal form comes up where a person sees it: shown, over its owner, whole
// on the screen and with the focus, whatever its template's style says.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

constexpr int kHiddenTpl = 110;   // a dialog template without the visible style
constexpr int kFarAwayTpl = 111;  // visible, but placed beyond the screen

platform::DialogTemplate hiddenTemplate(int x, int y, bool visible) {
  platform::DialogTemplate t = plainTemplate(kPlainTpl);
  t.x = x;
  t.y = y;
  t.style = kWsPopup | kWsCaption | (visible ? kWsVisible : 0);
  t.caption = "Answer me";
  return t;
}

struct SeenInLoop {
  bool visible = false;
  bool active = false;
  bool minimised = false;
  QPoint pos;
  QRect frame;
};

// Runs the form modally and looks at its window from inside the loop.
SeenInLoop runModal(RecordingForm& f) {
  SeenInLoop seen;
  QTimer::singleShot(0, [&] {
    UiWindow* w = f.window();
    seen.visible = w->isVisible();
    // Activation comes back from the window system a moment later.
    seen.active = waitFor([w] { return QApplication::activeWindow() == w; }, 2000);
    seen.minimised = w->isMinimized();
    seen.pos = w->pos();
    seen.frame = w->frameGeometry();
    f.Close();
  });
  f.DoModal();
  return seen;
}

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class ModalShow : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kHiddenTpl, hiddenTemplate(0, 0, false));
    registerDialogTemplate(kFarAwayTpl, hiddenTemplate(20000, 20000, true));
  }
  void TearDown() override { closeAll(); }
};

}  // namespace

TEST_F(ModalShow, AFormWithoutTheVisibleStyleIsShownFocusedAndCentredOverItsOwner) {
  RecordingForm owner(kMainTpl);
  owner.MoveTo(screenArea().left() + 40, screenArea().top() + 30);
  RecordingForm dialog(kHiddenTpl, nullptr, &owner, true);
  ASSERT_FALSE(dialog.window()->isVisible());
  SeenInLoop seen = runModal(dialog);
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(seen.active);
  const QPoint ownerCentre = owner.window()->frameGeometry().center();
  EXPECT_LE(std::abs(seen.frame.center().x() - ownerCentre.x()), 3);
  EXPECT_LE(std::abs(seen.frame.center().y() - ownerCentre.y()), 3);
  EXPECT_TRUE(owner.window()->isEnabled());
}

TEST_F(ModalShow, AFormWithoutAnOwnerComesUpOnTheScreen) {
  RecordingForm dialog(kHiddenTpl);
  SeenInLoop seen = runModal(dialog);
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(screenArea().contains(seen.frame)) << "at " << seen.frame.x() << "," << seen.frame.y();
}

TEST_F(ModalShow, AFormPlacedBeyondTheScreenIsBroughtOntoIt) {
  RecordingForm dialog(kFarAwayTpl);
  dialog.MoveTo(20000, 20000);  // the program's own place, but off every screen
  SeenInLoop seen = runModal(dialog);
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(screenArea().contains(seen.frame))
      << "at " << seen.frame.x() << "," << seen.frame.y() << " size " << seen.frame.width() << "x"
      << seen.frame.height() << " in " << screenArea().width() << "x" << screenArea().height();
}

// Made as the owner's dialog or as a window of its own (which the run makes
// the owner's dialog), hidden or already shown.
TEST_F(ModalShow, AFormTheProgramPlacedStaysWhereItWasPut) {
  RecordingForm owner(kMainTpl);
  for (bool owned : {true, false}) {
    for (bool shown : {false, true}) {
      RecordingForm dialog(kHiddenTpl, nullptr, &owner, owned);
      const QPoint place = screenArea().topLeft() + QPoint(5, 7);
      dialog.MoveTo(place.x(), place.y());
      if (shown) dialog.Show();
      const int left = dialog.ItemLeft(0), top = dialog.ItemTop(0);
      SeenInLoop seen = runModal(dialog);
      EXPECT_TRUE(seen.visible);
      EXPECT_EQ(seen.pos, place) << "owned " << owned << " shown " << shown;
      EXPECT_EQ(seen.frame.topLeft(), QPoint(left, top)) << "owned " << owned << " shown " << shown;
    }
  }
}

TEST_F(ModalShow, AMinimisedFormIsRestored) {
  RecordingForm dialog(kHiddenTpl);
  dialog.Minimize();
  SeenInLoop seen = runModal(dialog);
  EXPECT_TRUE(seen.visible);
  EXPECT_FALSE(seen.minimised);
}
