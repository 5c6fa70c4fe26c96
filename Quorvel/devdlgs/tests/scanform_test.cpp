// The scanning form over owners that script their steps, and the scan-mode
// chooser driven as a user works it.
#include <cstdio>
#include <cstring>

#include "Quorvel/scanlist/scandlg.h"
#include "devdlgs_fixture.h"

using namespace devdlgstest;

namespace {

// Answers each step from a script: the message and whether lines remain;
// pauses the form on the steps told to.
class ScriptedOwner : public ScanDlgParent {
 public:
  struct Step {
    const char* message;
    bool more;
    bool pause;
  };
  explicit ScriptedOwner(std::vector<Step> steps) : steps_(std::move(steps)) {}
  bool processDevice(ScanDlg* dlg, char* msg, int msgLen, int operation) override {
    this->dlg = dlg;
    operations.push_back(operation);
    const Step s = calls < steps_.size() ? steps_[calls] : Step{"", false, false};
    ++calls;
    dlg->setText("working");
    std::snprintf(msg, static_cast<size_t>(msgLen), "%s", s.message);
    if (s.pause) dlg->pause();
    return s.more;
  }
  ScanDlg* dlg = nullptr;
  size_t calls = 0;
  std::vector<int> operations;

 private:
  std::vector<Step> steps_;
};

using ScanningForm = DevDialogs;
using ScanModeChooser = DevDialogs;

}  // namespace

TEST_F(ScanningForm, AnOwnerDoneAtOnceClosesTheFormOnTheFirstStep) {
  ScriptedOwner owner({{"Nothing to scan", false, false}});
  std::string caption, message;
  bool closed = false;
  whenShown(IDD_SCANNING, [&](Form* f) {
    caption = captionOf(f);
    for (int i = 0; i < 3 && owner.calls == 0; ++i) f->timer();
    // Closed, not yet deleted: what the last step left shown.
    message = textOf(f, IDC_SCAN_MESSAGE);
    closed = openForm(IDD_SCANNING) == nullptr;
  });
  runScanningForm(nullptr, &owner, "Scanning Devices", 4);
  EXPECT_EQ(owner.calls, 1u);
  EXPECT_EQ(owner.operations, std::vector<int>{4});
  EXPECT_EQ(caption, "Scanning Devices");
  EXPECT_EQ(message, "Nothing to scan");
  EXPECT_TRUE(closed);
}

// A step every third tick; the message of a step stays shown, the progress
// text is cleared before the next one; a paused form only counts its ticks.
// The first step pauses, so the form's own ticks run nothing meanwhile.
TEST_F(ScanningForm, StepsEveryThirdTickAndAPausedFormOnlyCounts) {
  ScriptedOwner owner({{"Dev(1) Error:no reply", true, true}, {"Dev(2) read", true, false}, {"Done", false, false}});
  std::vector<size_t> callsAfterTick;
  int countedWhilePaused = -1, afterStep = -1;
  size_t callsWhilePaused = 0;
  std::string messageWhilePaused, progressAfterStep;
  whenShown(IDD_SCANNING, [&](Form* f) {
    // The shared counter may stand anywhere: run up to the first step.
    for (int i = 0; i < 3 && owner.calls == 0; ++i) f->timer();
    ASSERT_EQ(owner.calls, 1u);
    const int before = scanningFormTicks();
    for (int i = 0; i < 7; ++i) f->timer();
    callsWhilePaused = owner.calls;
    countedWhilePaused = scanningFormTicks() - before;
    messageWhilePaused = textOf(f, IDC_SCAN_MESSAGE);
    owner.dlg->resume();
    f->timer();  // the counter is past 2: this tick steps
    afterStep = scanningFormTicks();
    progressAfterStep = textOf(f, IDC_SCAN_PROGRESS);
    for (int i = 0; i < 3; ++i) {
      f->timer();
      callsAfterTick.push_back(owner.calls);
    }
  });
  runScanningForm(nullptr, &owner, "Read Non-Volatiles", 1);
  EXPECT_EQ(callsWhilePaused, 1u);
  EXPECT_EQ(countedWhilePaused, 7);
  EXPECT_EQ(messageWhilePaused, "Dev(1) Error:no reply");
  EXPECT_EQ(afterStep, 0);
  EXPECT_EQ(progressAfterStep, "working");
  EXPECT_EQ(callsAfterTick, (std::vector<size_t>{2, 2, 3}));
  EXPECT_EQ(owner.operations, (std::vector<int>{1, 1, 1}));
}

TEST_F(ScanningForm, StopAndEscapeEndAHeldBatch) {
  for (bool escape : {false, true}) {
    ScriptedOwner owner({{"Dev(3) Error:Device Failed", true, true}});
    whenShown(IDD_SCANNING, [&](Form* f) {
      for (int i = 0; i < 3 && owner.calls == 0; ++i) f->timer();
      renderAs(f, "dialog_173");
      if (escape) {
        QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
      } else {
        press(f, 2);
      }
    });
    runScanningForm(nullptr, &owner, "Set Scan Mode", 6);
    EXPECT_EQ(owner.calls, 1u) << escape;
  }
}

TEST_F(ScanningForm, ResizeMovesStopToTheCorner) {
  ScriptedOwner owner({{"", true, true}});
  int left = 0, top = 0, width = 0, height = 0;
  whenShown(IDD_SCANNING, [&](Form* f) {
    for (int i = 0; i < 3 && owner.calls == 0; ++i) f->timer();
    owner.dlg->resize(500, 300);
    left = f->ItemLeft(2);
    top = f->ItemTop(2);
    width = f->ItemWidth(2);
    height = f->ItemHeight(2);
    f->Close();
  });
  runScanningForm(nullptr, &owner, "Scan", 0);
  EXPECT_EQ(left, 500 - width - 20);
  EXPECT_EQ(top, 300 - height - 40);
}

// Apply answers the chosen mode; Cancel and Escape answer 3 whatever was
// chosen.
TEST_F(ScanModeChooser, AnswersTheChosenModeOrCancelled) {
  const struct {
    int choice;  // -1: none
    int button;  // 0: Escape
    int answer;
  } cases[] = {
      {-1, IDC_SCANMODE_APPLY, kScanModeAuto}, {1, IDC_SCANMODE_APPLY, kScanModeOn},
      {2, IDC_SCANMODE_APPLY, kScanModeOff},   {2, 2, kScanModeCancelled},
      {1, 2, kScanModeCancelled},              {2, 0, kScanModeCancelled},
  };
  for (const auto& c : cases) {
    std::vector<std::string> entries;
    int first = -2;
    whenShown(IDD_SET_SCANMODE, [&](Form* f) {
      auto* cb = qobject_cast<QComboBox*>(widgetOf(f, IDC_SCANMODE_COMBO));
      for (int i = 0; cb != nullptr && i < cb->count(); ++i) entries.push_back(cb->itemText(i).toStdString());
      first = chosen(f, IDC_SCANMODE_COMBO);
      renderAs(f, "dialog_556");
      if (c.choice >= 0) choose(f, IDC_SCANMODE_COMBO, c.choice);
      if (c.button == 0) {
        QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
      } else {
        press(f, c.button);
      }
    });
    EXPECT_EQ(runSetScanMode(parent.get()), c.answer) << c.choice << " " << c.button;
    EXPECT_EQ(entries, (std::vector<std::string>{"AUTO", "ON", "OFF"}));
    EXPECT_EQ(first, 0);
  }
}
