// A modal form holds the top-level window of whatever opened it: the main
// window refuses input and its close box while the form runs, the form is
// the main window's dialog (the window manager keeps it above), an
// activation of the main window goes on to the form, and the main window is
// enabled and active again once the form closes. A form opened while another
// waits over that window goes over the newest one.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

// The close box as a window manager presses it: a close event to the
// native window.
void pressOwnerCloseBox(RecordingForm& f) {
  QCloseEvent close;
  QCoreApplication::sendEvent(f.window()->windowHandle(), &close);
}

// What a test sees from inside a modal run.
struct Held {
  bool mainEnabled = true;
  bool mainCloseTaken = true;
  bool mainShown = false;
  bool formDialog = false;
  bool aboveHolder = false;  // the holder is the form's transient parent
  bool formShown = false;
  bool activationPassed = false;  // the main window activated: the form is
};

constexpr int kLaterTpl = 112;  // shown only by the program or the run

// The windows a form may be opened from: a main window with a pane in it and
// a tab page in the pane.
class ModalOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    platform::DialogTemplate later = plainTemplate(kPlainTpl);
    later.style &= ~kWsVisible;
    registerDialogTemplate(kLaterTpl, later);
    main = std::make_unique<RecordingForm>(kMainTpl);
    main->onAction = [this](int id) {
      if (id == kIdCancel) ++mainCloses;
      return true;  // the close box asks; nothing closes here
    };
    main->Show();
    pane = std::make_unique<RecordingForm>(kChildTpl, nullptr, main.get(), true);
    tab = std::make_unique<RecordingForm>(kChildTpl, nullptr, pane.get(), true);
    ASSERT_TRUE(waitFor([this] { return main->window()->windowHandle() != nullptr; }));
  }
  void TearDown() override {
    tab.reset();
    pane.reset();
    main.reset();
    closeAll();
  }

  // Looks at the main window and the form from inside the form's run, with
  // holder the window expected beneath the form; then closes the form.
  Held look(RecordingForm& form, UiWindow* holder) {
    Held seen;
    seen.mainEnabled = main->window()->isEnabled();
    const int before = mainCloses;
    pressOwnerCloseBox(*main);
    seen.mainCloseTaken = mainCloses != before;
    seen.mainShown = main->window()->isVisible();
    UiWindow* w = form.window();
    seen.formShown = w->isVisible();
    seen.formDialog = w->windowType() == Qt::Dialog;
    seen.aboveHolder = w->windowHandle() != nullptr && w->windowHandle()->transientParent() == holder->windowHandle();
    // A click on the main window activates it; the form takes it over.
    main->window()->activateWindow();
    seen.activationPassed = waitFor([w] { return QApplication::activeWindow() == w; }, 2000);
    return seen;
  }
  // Runs the form modally and looks at it from inside its run.
  Held runAndLook(RecordingForm& form, UiWindow* holder) {
    Held seen;
    QTimer::singleShot(0, [&] {
      seen = look(form, holder);
      form.Close();
    });
    form.DoModal();
    return seen;
  }
  // dialog: the form is known to the window manager as the holder's dialog.
  void expectHeld(const Held& seen, const std::string& opener, bool dialog = true) {
    EXPECT_FALSE(seen.mainEnabled) << opener;
    EXPECT_FALSE(seen.mainCloseTaken) << opener;
    EXPECT_TRUE(seen.mainShown) << opener;
    EXPECT_TRUE(seen.formShown) << opener;
    EXPECT_TRUE(seen.activationPassed) << opener;
    if (!dialog) return;
    EXPECT_TRUE(seen.formDialog) << opener;
    EXPECT_TRUE(seen.aboveHolder) << opener;
  }
  void expectGivenBack(const std::string& opener) {
    EXPECT_TRUE(main->window()->isEnabled()) << opener;
    EXPECT_TRUE(waitFor([this] { return QApplication::activeWindow() == main->window(); }, 2000)) << opener;
    const int before = mainCloses;
    pressOwnerCloseBox(*main);
    EXPECT_EQ(mainCloses, before + 1) << opener << ": the close box works again";
  }


 public:
  std::unique_ptr<RecordingForm> main, pane, tab;
  int mainCloses = 0;
};

struct OpenerRow {
  const char* name;
  RecordingForm* (*opener)(ModalOwner&);
  bool owned;  // the form made as the opener's dialog
  bool shownAtOnce = false;  // its template shows it when it is made
};

}  // namespace

// From the main window itself, from a pane in it and from a tab in the pane,
// each as the opener's dialog and as a window of its own.
TEST_F(ModalOwner, TheMainWindowIsHeldWhateverOpenedTheForm) {
  struct Rows {
    static RecordingForm* mainOf(ModalOwner& t) { return t.main.get(); }
    static RecordingForm* paneOf(ModalOwner& t) { return t.pane.get(); }
    static RecordingForm* tabOf(ModalOwner& t) { return t.tab.get(); }
  };
  const OpenerRow rows[] = {
      {"main window, its dialog", &Rows::mainOf, true},  {"main window, a window", &Rows::mainOf, false},
      {"pane, its dialog", &Rows::paneOf, true},         {"pane, a window", &Rows::paneOf, false},
      {"tab in a pane, its dialog", &Rows::tabOf, true}, {"tab in a pane, a window", &Rows::tabOf, false},
  };
  for (const OpenerRow& row : rows) {
    RecordingForm form(kLaterTpl, nullptr, row.opener(*this), row.owned);
    expectHeld(runAndLook(form, main->window()), row.name);
    expectGivenBack(row.name);
  }
}

// A form already on the screen when its run starts (as the flashing form
// is) holds the main window all the same. A window of its own stays what it
// was made (mapping it again as a dialog races the window manager), and an
// activation of the main window still goes on to it.
TEST_F(ModalOwner, AFormShownBeforeItsRunIsHeldToo) {
  for (bool owned : {true, false}) {
    const std::string name = owned ? "shown dialog" : "shown window";
    RecordingForm form(kLaterTpl, nullptr, pane.get(), owned);
    form.Show();
    ASSERT_TRUE(waitFor([&] { return form.window()->isVisible(); }));
    expectHeld(runAndLook(form, main->window()), name, owned);
    expectGivenBack(name);
  }
}

// Nested: a form opened from a modal form, and one opened from the main
// window (or its pane) while a form waits over it, as a re-synchronisation
// opens its form under a running flash. Either goes over the waiting form,
// and when it closes the main window stays held beneath the first form.
TEST_F(ModalOwner, AFormOpenedWhileAnotherWaitsGoesOverItAndTheMainWindowStaysHeld) {
  struct Rows {
    static RecordingForm* mainOf(ModalOwner& t) { return t.main.get(); }
    static RecordingForm* paneOf(ModalOwner& t) { return t.pane.get(); }
  };
  const OpenerRow rows[] = {
      {"from the waiting form", nullptr, true},
      {"from the main window", &Rows::mainOf, true},
      {"from the pane", &Rows::paneOf, true},
      {"from the pane, a window", &Rows::paneOf, false},
      {"from the main window, shown when made", &Rows::mainOf, true, true},
  };
  for (const OpenerRow& row : rows) {
    RecordingForm outer(kLaterTpl, nullptr, pane.get(), true);
    Held inner, between;
    bool outerEnabledInside = true, outerActiveAfter = false;
    QTimer::singleShot(0, [&] {
      RecordingForm nested(row.shownAtOnce ? kPlainTpl : kLaterTpl, nullptr,
                           row.opener != nullptr ? row.opener(*this) : &outer, row.owned);
      QTimer::singleShot(0, [&] {
        inner = look(nested, outer.window());
        outerEnabledInside = outer.window()->isEnabled();
        nested.Close();
      });
      nested.DoModal();
      // Back in the first form's run: it is answered next.
      between = look(outer, main->window());
      outerActiveAfter = waitFor([&] { return QApplication::activeWindow() == outer.window(); }, 2000);
      EXPECT_TRUE(outer.window()->isEnabled()) << row.name;
      outer.Close();
    });
    outer.DoModal();
    expectHeld(inner, std::string(row.name) + ", the second form");
    EXPECT_FALSE(outerEnabledInside) << row.name;
    expectHeld(between, std::string(row.name) + ", the first form again");
    EXPECT_TRUE(outerActiveAfter) << row.name;
    expectGivenBack(row.name);
  }
}

// Once the form has closed nothing holds the main window: activated, it
// keeps the activation, and the form's window stays as it was.
TEST_F(ModalOwner, AfterTheRunNothingHoldsTheMainWindow) {
  RecordingForm form(kLaterTpl, nullptr, pane.get(), true);
  runAndLook(form, main->window());
  EXPECT_EQ(main->window()->holder(), nullptr);
  form.window()->activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == form.window(); }, 2000));
  main->window()->activateWindow();
  EXPECT_TRUE(waitFor([this] { return QApplication::activeWindow() == main->window(); }, 2000));
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeWindow(), main->window());
}
