// Form list, closing, modal runs, the program start and re-layout.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

// The tests compare absolute counts of theFormApp, so a form still listed from an earlier test
// would spoil the next one. TearDown therefore runs closeAll even when a test stops half way.
class FormLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
  }
  void TearDown() override { closeAll(); }
};

// The init hook of the program start tests.
std::function<bool(const char*)> g_init;
// runWinMain is given a plain function pointer, and a lambda with captures cannot become one, so
// this function forwards to g_init. The lambdas capture locals of their test by reference; each
// test that runs the program start must set g_init again first.
bool testInit(const char* cmd) { return g_init(cmd); }

}  // namespace

TEST_F(FormLifecycle, AFormIsListedOnceAndLeavesTheListWhenClosed) {
  RecordingForm f(kPlainTpl);
  EXPECT_EQ(theFormApp.Count(), 1);
  // The constructor has already listed the form, so this second Add must leave one entry, not two.
  // A duplicate would keep the count above 0 after Close.
  theFormApp.Add(f.Intl());
  EXPECT_EQ(theFormApp.Count(), 1);
  f.Close();
  EXPECT_EQ(theFormApp.Count(), 0);
  // The open flag is read after Close, which works because the form object lives on until the end
  // of the test.
  EXPECT_EQ(*f.Intl()->OpenFlag(), 0);
  EXPECT_TRUE(f.window() != nullptr);  // not self-owned: the window stays
}

TEST_F(FormLifecycle, MoreThanFiftyFormsAreAllListed) {
  std::vector<std::unique_ptr<RecordingForm>> forms;
  for (int i = 0; i < 60; ++i) forms.push_back(std::make_unique<RecordingForm>(kPlainTpl));
  EXPECT_EQ(theFormApp.Count(), 60);
  EXPECT_EQ(theFormApp.At(50), forms[50]->Intl());
  // The 51st form takes dialog keys like the others.
  forms[55]->onAction = [](int) { return true; };
  QTest::keyClick(forms[55]->widget(1005), Qt::Key_Return);
  forms[55]->widget(1005)->setFocus();
  EXPECT_TRUE(theFormApp.Contains(forms[55]->Intl()));
  forms[10]->Close();
  EXPECT_EQ(theFormApp.Count(), 59);
  EXPECT_EQ(theFormApp.At(10), forms[11]->Intl());  // later entries move down in order
}

TEST_F(FormLifecycle, ClosingAParentClosesItsChildrenFirst) {
  std::vector<std::string> log;
  // The forms are created in an order that differs from the closing order: other and grandchild
  // come between child1 and child2. The expected log is thus depth first, siblings in order of
  // creation, each form after its own children. A walk down the form list would give child1 before
  // grandchild and fail.
  RecordingForm parent(kPlainTpl, nullptr, nullptr, false, &log, "parent");
  RecordingForm child1(kPlainTpl, nullptr, &parent, true, &log, "child1");
  RecordingForm other(kPlainTpl, nullptr, nullptr, false, &log, "other");
  RecordingForm grandchild(kPlainTpl, nullptr, &child1, true, &log, "grandchild");
  RecordingForm child2(kPlainTpl, nullptr, &parent, false, &log, "child2");
  parent.Close();
  std::vector<std::string> expected = {"grandchild: closing", "child1: closing", "child2: closing",
                                       "parent: closing"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(theFormApp.Count(), 1);
  // Only the form outside the parent's tree is left, and it has moved down to index 0.
  EXPECT_EQ(theFormApp.At(0), other.Intl());
}

TEST_F(FormLifecycle, SelfOwnedFormIsDeletedByItsClose) {
  bool destroyed = false;
  // The form is on the heap and held by a raw pointer because its own Close disposes of it;
  // deleting it here as well would free it twice.
  auto* f = new RecordingForm(kPlainTpl);
  f->destroyed = &destroyed;
  f->SetSelfOwned();
  f->Close();
  // f is still used after Close returned, so a self-owned form must not be deleted inside Close
  // itself. The deletion comes later, and waitFor waits for the flag that reports it.
  EXPECT_FALSE(theFormApp.Contains(f->Intl()));
  EXPECT_TRUE(waitFor([&] { return destroyed; }));
}

TEST_F(FormLifecycle, DestroyingAnOpenFormUnlistsIt) {
  auto f = std::make_unique<RecordingForm>(kPlainTpl);
  // The pointer is fetched while the form lives. After reset it serves only as a key for the
  // lookup and must not be dereferenced.
  Formintl* intl = f->Intl();
  f.reset();
  EXPECT_FALSE(theFormApp.Contains(intl));
  EXPECT_EQ(theFormApp.Count(), 0);
}

TEST_F(FormLifecycle, MissingTemplateLeavesAFormWithoutWindow) {
  RecordingForm f(9999);
  EXPECT_EQ(f.window(), nullptr);
  EXPECT_EQ(theFormApp.Count(), 0);
  f.SetText(1002, "x");  // finds no control, does nothing
  // A width asked for an id without a control is 0, so callers need no check for a missing window.
  EXPECT_EQ(f.ItemWidth(1002), 0);
}

TEST_F(FormLifecycle, ThreeNestedModalLevels) {
  std::vector<std::string> log;
  // Each form is the parent of the next one, which lets every modal level disable the window
  // directly beneath it.
  RecordingForm main(kPlainTpl, nullptr, nullptr, false, &log, "main");
  RecordingForm level1(kPlainTpl, nullptr, &main, true, &log, "level1");
  RecordingForm level2(kPlainTpl, nullptr, &level1, true, &log, "level2");
  RecordingForm level3(kPlainTpl, nullptr, &level2, true, &log, "level3");
  main.Minimize();
  // DoModal does not return until its form closes, so the work for each level is queued before the
  // call and runs inside the loop that the call starts. The timers nest in the same way: level1's
  // loop runs the code that starts level2, and that one starts level3.
  QTimer::singleShot(0, [&] {
    log.push_back("in level1 loop depth " + std::to_string(theFormApp.LoopDepth()));
    // main was minimized before the modal run; starting level1 has to restore it, and disable it
    // as well.
    EXPECT_FALSE(main.window()->isMinimized());
    EXPECT_FALSE(main.window()->isEnabled());
    QTimer::singleShot(0, [&] {
      log.push_back("in level2 loop depth " + std::to_string(theFormApp.LoopDepth()));
      EXPECT_FALSE(level1.window()->isEnabled());
      QTimer::singleShot(0, [&] {
        log.push_back("in level3 loop depth " + std::to_string(theFormApp.LoopDepth()));
        EXPECT_FALSE(level2.window()->isEnabled());
        EXPECT_TRUE(level3.window()->isEnabled());
        // Closing level3 from inside its own loop ends that loop, and the DoModal call queued
        // behind this timer returns. The log therefore shows "level3: closing" before "level3
        // returned".
        level3.Close();
      });
      level3.DoModal();
      log.push_back("level3 returned");
      // The parent must be usable again by the time DoModal returns, before level2 itself is
      // closed.
      EXPECT_TRUE(level2.window()->isEnabled());
      level2.Close();
    });
    level2.DoModal();
    log.push_back("level2 returned");
    level1.Close();
  });
  level1.DoModal();
  log.push_back("level1 returned");
  EXPECT_TRUE(main.window()->isEnabled());
  std::vector<std::string> expected = {"in level1 loop depth 1", "in level2 loop depth 2", "in level3 loop depth 3",
                                       "level3: closing",        "level3 returned",        "level2: closing",
                                       "level2 returned",        "level1: closing",        "level1 returned"};
  EXPECT_EQ(log, expected);
  // Three loops were entered and three left; a level that failed to count down would leave a depth
  // above 0 here.
  EXPECT_EQ(theFormApp.LoopDepth(), 0);
  EXPECT_TRUE(theFormApp.Contains(main.Intl()));
}

TEST_F(FormLifecycle, ProgramStartRunsTheLoopUntilTheLastFormCloses) {
  std::vector<std::string> log;
  std::unique_ptr<RecordingForm> first, second;
  // The hook creates the forms and returns true, after which runWinMain runs the event loop. The
  // forms are held outside the lambda, since they must outlive the hook.
  g_init = [&](const char* cmd) {
    log.push_back(std::string("init ") + cmd);
    first = std::make_unique<RecordingForm>(kPlainTpl, nullptr, nullptr, false, &log, "first");
    second = std::make_unique<RecordingForm>(kPlainTpl, nullptr, nullptr, false, &log, "second");
    second->Hide();  // hidden forms keep the program running
    // The first Close is queued so that it happens in the running loop and not during the hook.
    QTimer::singleShot(0, [&] {
      first->Close();
      // The 20 ms give the loop time to end too early. If closing first, or having only a hidden
      // form left, ended the program, the last two log lines would be missing.
      QTimer::singleShot(20, [&] {
        log.push_back("second still listed " + std::to_string(theFormApp.Contains(second->Intl())));
        second->Close();
      });
    });
    return true;
  };
  // The command text leaves out the program name and puts quotes around an argument with a space:
  // the three arguments become "my project.prj" in quotes, then home. The arrays are writable
  // because argv is a char**.
  char arg0[] = "demo", arg1[] = "my project.prj", arg2[] = "home";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  EXPECT_EQ(runWinMain(3, argv, &testInit), 0);
  std::vector<std::string> expected = {"init \"my project.prj\" home", "first: closing", "second still listed 1",
                                       "second: closing"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(theFormApp.Count(), 0);
}

TEST_F(FormLifecycle, InitReturningFalseEndsAtOnce) {
  int calls = 0;
  g_init = [&](const char*) {
    ++calls;
    return false;
  };
  char arg0[] = "demo";
  char* argv[] = {arg0, nullptr};
  // The result is 0 here too, so the exit value does not tell a refused start from a normal end.
  EXPECT_EQ(runWinMain(1, argv, &testInit), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(FormLifecycle, ResizeMovesControlsByTheirOptions) {
  const AnyItemDef grow(1002, kOptGrowWidth | kOptFollowBottom);  // 9
  const AnyItemDef fixed(1005, 0);
  // The table ends with nullptr, which stands in for a length; without it the search would run
  // past the array.
  const ItemDef* const defs[] = {&grow, &fixed, nullptr};
  RecordingForm f(kPlainTpl, defs);
  QRect edit = f.widget(1002)->geometry();
  QRect button = f.widget(1005)->geometry();
  QSize size = f.window()->size();
  f.window()->resize(size.width() + 30, size.height() + 20);
  // The window gained 30 by 20. Growing in width takes the 30, following the bottom moves the edit
  // down by the 20, and its x and height stay. The button with option 0 does not change at all.
  EXPECT_EQ(f.widget(1002)->geometry(), QRect(edit.x(), edit.y() + 20, edit.width() + 30, edit.height()));
  EXPECT_EQ(f.widget(1005)->geometry(), button);
  EXPECT_TRUE(f.has("sized"));
  EXPECT_EQ(f.ItemTop(1002), edit.y() + 20);
  // Repeated changes add up exactly, and the template size is the minimum.
  f.window()->resize(size.width() + 10, size.height() + 5);
  // The window goes from 30 and 20 over its first size to 10 and 5 over it, and the edit must end
  // at 10 and 5 from its first geometry, not at the sum of both changes.
  EXPECT_EQ(f.widget(1002)->geometry(), QRect(edit.x(), edit.y() + 5, edit.width() + 10, edit.height()));
  f.window()->resize(size.width() - 50, size.height() - 40);
  EXPECT_EQ(f.window()->size(), size);
  EXPECT_EQ(f.widget(1002)->geometry(), edit);
}

TEST_F(FormLifecycle, SubFormFollowsItsParentByItsOwnOption) {
  // The entry is found by the sub form's template number, and its last argument, the option, is 0.
  // The form without a table shows the default, which is to grow in both directions with the
  // parent.
  const FormItemDef keepSize(kChildTpl, 0, 0, 0);
  const ItemDef* const fixedDefs[] = {&keepSize, nullptr};
  RecordingForm parent(kMainTpl);
  RecordingForm grows(kChildTpl, nullptr, &parent, true);
  RecordingForm stays(kChildTpl, fixedDefs, &parent, true);
  ASSERT_TRUE(grows.window()->isChildDialog());
  QRect g = grows.window()->geometry();
  QRect s = stays.window()->geometry();
  QSize size = parent.window()->size();
  parent.window()->resize(size.width() + 40, size.height() + 30);
  EXPECT_EQ(grows.window()->geometry(), QRect(g.x(), g.y(), g.width() + 40, g.height() + 30));
  EXPECT_EQ(stays.window()->geometry(), s);
}

TEST_F(FormLifecycle, NestedDialogSitsInTheFormAndIsNotBound) {
  RecordingForm f(kMainTpl);
  UiWindow* nested = f.Intl()->ShowChildDialog(kPlainTpl);
  ASSERT_NE(nested, nullptr);
  EXPECT_TRUE(nested->isChildDialog());
  EXPECT_EQ(nested->parentWidget(), f.window()->client());
  // The nested dialog's control has no wrapper in user, so the click below reaches no form and f
  // logs no action, even though f handles an id 1005 elsewhere.
  EXPECT_EQ(nested->control(1005)->user, nullptr);
  QTest::mouseClick(nested->control(1005)->widget, Qt::LeftButton);
  EXPECT_FALSE(f.has("Action 1005"));
  EXPECT_EQ(f.Intl()->ShowChildDialog(4711), nullptr);
  EXPECT_EQ(theFormApp.Count(), 1);
}

TEST_F(FormLifecycle, WindowOperations) {
  RecordingForm f(kPlainTpl);
  UiWindow* w = f.window();
  f.MoveTo(40, 30);
  EXPECT_EQ(w->pos(), QPoint(40, 30));
  // Item 0 means the form's own window, and so does the template number, as the height query below
  // shows.
  f.ResizeItem(0, 400, 300);
  EXPECT_EQ(w->size(), QSize(400, 300));
  EXPECT_EQ(f.ItemWidth(0), w->frameGeometry().width());
  EXPECT_EQ(f.ItemHeight(kPlainTpl), w->frameGeometry().height());
  f.Hide();
  EXPECT_FALSE(w->isVisible());
  f.Show();
  EXPECT_TRUE(w->isVisible());
  f.Minimize();
  EXPECT_TRUE(w->isMinimized());
  f.Activate();
  EXPECT_FALSE(w->isMinimized());
  f.Enable(1005, false);
  EXPECT_FALSE(f.widget(1005)->isEnabled());
  f.ShowItem(1005, false);
  // isVisibleTo asks whether the control would show when w does, so the answer depends on the
  // control's own hidden state alone.
  EXPECT_FALSE(f.widget(1005)->isVisibleTo(w));
  f.MoveItem(1002, 3, 4);
  EXPECT_EQ(f.ItemLeft(1002), 3);
  EXPECT_EQ(f.ItemTop(1002), 4);
  // Refreshing reports the focus again for the focused control.
  f.recordFocus = true;
  focusControl(f, 1002);
  // Setting the focus logs an entry of its own; clearing the log leaves just the one that
  // RefreshItems causes.
  f.log.clear();
  f.RefreshItems();
  std::vector<std::string> expected = {"focus 1002 1"};
  EXPECT_EQ(f.log, expected);
}
