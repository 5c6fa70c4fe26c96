// The history tab with a counting parameter manager: the stored choice of
// parameters byte for byte and across device switches, the 1 % rule of the
// live window, requests forced by zooming out and scrolling back, nothing
// asked of an off-line runtime, a replaced manager's late answer, and the
// list collapsed and expanded, and the chart drawn for a device that is not
// ready.
#include <QListWidget>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "Quorvel/iodev/devrules.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/iodev/iodevhistory.h"
#include "forms_src/formintl.h"
#include "iodev_fixture.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/namelist.h"
#include "testing/fakes/fakeclock.h"

using namespace iodevtest;

namespace {

constexpr uint64_t kSecond = 10000000;

// What the managers were asked, shared by every manager the tab makes.
struct HistCounts {
  int made = 0;
  int applies = 0;
  int polls = 0;
  std::vector<std::pair<HistTime, HistTime>> ranges;
  std::atomic<uint8_t>* done = nullptr;  // the flag of the newest request
};

class CountingParmMgr : public HistParmMgr {
 public:
  CountingParmMgr(const std::vector<DefCord>& points, HistCounts& counts) : counts_(counts) {
    ++counts_.made;
    for (const DefCord& p : points) names_->Add(p.blockName);
  }
  // A manager that goes touches its flag no more.
  ~CountingParmMgr() override {
    if (counts_.done == mine_) counts_.done = nullptr;
  }
  NameList* GetParmNames() override { return copy(*names_); }
  NameList* GetSelectedNames() override {
    MutableNameList* out = newMutableNameList();
    for (int32_t i : selection_) out->Add(names_->Get(i));
    return out;
  }
  void ClearSelection() override { selection_.clear(); }
  void SelectAll() override {}
  void AddSelection(int32_t index) override {
    if (index >= 0 && index < names_->Count()) selection_.push_back(index);
  }
  void GetSelection(std::vector<CountedPtr<HistqvParm>>& out) override { out.clear(); }
  bool ApplySelection(HistTime start, HistTime end, std::atomic<uint8_t>* done) override {
    ++counts_.applies;
    counts_.ranges.emplace_back(start, end);
    counts_.done = done;
    mine_ = done;
    return true;
  }
  bool PollDevices() override {
    ++counts_.polls;
    return false;
  }
  PollAnswer LastPoll() override { return {}; }

 private:
  static NameList* copy(const NameList& from) {
    MutableNameList* out = newMutableNameList();
    out->AddAll(from);
    return out;
  }
  HistCounts& counts_;
  std::unique_ptr<MutableNameList> names_{newMutableNameList()};
  std::vector<int32_t> selection_;
  std::atomic<uint8_t>* mine_ = nullptr;
};

class HistoryTab : public PaneFixture {
 protected:
  FakeClock clock;
  HistCounts counts;
  std::unique_ptr<IODEVHistory> tab;

  void SetUp() override {
    PaneFixture::SetUp();
    tab = std::make_unique<IODEVHistory>(
        host.get(), [this](const std::vector<DefCord>& points) { return new CountingParmMgr(points, counts); });
    // The tests step the chart themselves. The form's own 50 ms timer would
    // step it too whenever a slow machine lets it fire inside settle(), and
    // ask for a window before the test sets one.
    Form* form = tab.get();
    for (QTimer* t : form->Intl()->Window()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) t->stop();
  }
  void TearDown() override {
    tab.reset();
    PaneFixture::TearDown();
  }
  void showOn(DeviceDef* d) {
    tab->setCord(cordOf(d));
    tab->place(0, 0, 900, 400);
    settle();
  }
  QListWidget* list() { return qobject_cast<QListWidget*>(widgetOf(tab.get(), IDC_HIST_LIST)); }
  std::vector<int> selectedRows() {
    std::vector<int> rows;
    for (int i = 0; i < list()->count(); ++i)
      if (list()->item(i)->isSelected()) rows.push_back(i);
    return rows;
  }
  std::vector<std::string> chosenNames() {
    std::unique_ptr<NameList> n(tab->Manager()->GetSelectedNames());
    std::vector<std::string> out;
    for (int32_t i = 0; i < n->Count(); ++i) out.emplace_back(n->Get(i));
    return out;
  }
  // Steps the chart after a tick of 50 ms.
  void tick(int64_t ms = 50) {
    clock.AdvanceMs(ms);
    tab->chartStep();
  }
  void finishRequest() {
    ASSERT_NE(counts.done, nullptr);
    counts.done->store(1);
    tab->chartStep();
    ASSERT_FALSE(tab->Loading());
  }
  void appendLE(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

}  // namespace

TEST_F(HistoryTab, TheChoiceIsStoredAsRecord2007AndComesBackAfterADeviceSwitch) {
  showOn(dev1);
  ASSERT_EQ(list()->count(), 3);
  EXPECT_EQ(list()->item(2)->text().toStdString(), "AV3");
  list()->item(0)->setSelected(true);
  list()->item(2)->setSelected(true);
  settle();
  EXPECT_EQ(chosenNames(), (std::vector<std::string>{"AV1", "AV3"}));
  EXPECT_TRUE(renderForm(tab.get(), std::string(QV_DIALOG_PNG_DIR) + "/iodev/iodev_235.png"));

  // Record 2007 version 101 around name list 20002 version 100: count 2,
  // width 4 (the longest name and its NUL), the names NUL-padded.
  std::vector<uint8_t> want;
  appendLE(want, 2007);
  appendLE(want, 101);
  appendLE(want, 28);
  appendLE(want, 20002);
  appendLE(want, 100);
  appendLE(want, 16);
  appendLE(want, 2);
  appendLE(want, 4);
  for (const char* n : {"AV1", "AV3"}) want.insert(want.end(), n, n + 4);
  int32_t size = 0;
  const uint8_t* stored = dev1->getAux(kHistSelAuxName, size);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + size), want);

  showOn(dev2);
  EXPECT_EQ(list()->count(), 1);
  EXPECT_TRUE(selectedRows().empty());
  showOn(dev1);
  EXPECT_EQ(selectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(chosenNames(), (std::vector<std::string>{"AV1", "AV3"}));

  // A renamed block is no longer among the parameters: it drops out.
  dev1->getBlockByName("AV3")->setBlockName("AV9");
  showOn(dev1);
  EXPECT_EQ(selectedRows(), (std::vector<int>{0}));
  EXPECT_EQ(chosenNames(), (std::vector<std::string>{"AV1"}));
}

TEST_F(HistoryTab, AnUnreadableStoredChoiceLeavesTheSelectionEmpty) {
  const uint8_t junk[] = {1, 2, 3};
  dev1->setAux(kHistSelAuxName, junk, sizeof junk, 0);
  showOn(dev1);
  EXPECT_EQ(list()->count(), 3);
  EXPECT_TRUE(selectedRows().empty());
  EXPECT_TRUE(chosenNames().empty());
}

TEST_F(HistoryTab, ALiveWindowMovesEverySecondButAsksOnlyPastOnePercentOfItsSpan) {
  showOn(dev1);
  HistTimeWindow ten;  // live, 10 minutes: 6 s is 1 %
  ten.level = 7;
  ten.SetTime(clock.UtcNow());
  tab->TimeWindowChanged(&ten);
  tab->chartStep();
  ASSERT_EQ(counts.applies, 1);
  finishRequest();
  const HistTime firstEnd = counts.ranges[0].second;
  int moves = 0;
  uint64_t lastReference = tab->TimeWindow().reference.value();
  // 20 s of ticks: the window follows the clock about once a second, and a
  // request goes out each time the end has moved more than 6 s.
  for (int i = 0; i < 400; ++i) {
    tick();
    if (tab->TimeWindow().reference.value() != lastReference) {
      ++moves;
      lastReference = tab->TimeWindow().reference.value();
    }
    if (tab->Loading()) finishRequest();
  }
  EXPECT_GE(moves, 17);
  EXPECT_LE(moves, 20);
  ASSERT_GE(counts.applies, 3);
  EXPECT_LE(counts.applies, 4);
  for (size_t i = 1; i < counts.ranges.size(); ++i) {
    EXPECT_GT(counts.ranges[i].second - counts.ranges[i - 1].second, static_cast<HistTime>(6 * kSecond));
  }
  EXPECT_GT(counts.ranges[1].second, firstEnd);
  EXPECT_GT(counts.polls, 0);
}

TEST_F(HistoryTab, ZoomingOutOrScrollingBackAsksAtOnce) {
  showOn(dev1);
  tab->chartStep();
  ASSERT_EQ(counts.applies, 1);
  finishRequest();
  tab->chartStep();
  EXPECT_EQ(counts.applies, 1) << "nothing moved";

  HistTimeWindow wider = tab->TimeWindow();
  ASSERT_TRUE(wider.Zoom(1));  // one level out
  tab->TimeWindowChanged(&wider);
  tab->chartStep();
  EXPECT_EQ(counts.applies, 2);
  finishRequest();

  HistTimeWindow back = tab->TimeWindow();
  back.SetMode(0);
  back.ShiftSeconds(-60);
  tab->TimeWindowChanged(&back);
  tab->chartStep();
  EXPECT_EQ(counts.applies, 3);
  EXPECT_LT(counts.ranges[2].first, counts.ranges[1].first);
}

TEST_F(HistoryTab, AnOfflineRuntimeShowsTheChoiceButAsksNothing) {
  showOn(dev1);
  list()->item(1)->setSelected(true);
  settle();
  runtime->offline = true;
  showOn(dev1);
  EXPECT_FALSE(tab->Ready());
  EXPECT_EQ(selectedRows(), (std::vector<int>{1}));
  const uint64_t reference = tab->TimeWindow().reference.value();
  const int before = counts.applies;
  for (int i = 0; i < 100; ++i) tick();
  EXPECT_EQ(counts.applies, before);
  EXPECT_EQ(tab->TimeWindow().reference.value(), reference) << "the window stays put";

  runtime->offline = false;
  runtime->statusCode = kRtNotFound;
  showOn(dev1);
  EXPECT_FALSE(tab->Ready()) << "a device that is not found is not ready either";
}

TEST_F(HistoryTab, ANewManagerAsksAgainAndTheOldOnesLateAnswerIsIgnored) {
  showOn(dev1);
  tab->chartStep();
  ASSERT_TRUE(tab->Loading());
  ASSERT_EQ(counts.applies, 1);
  // The device is shown again (a refresh) while the request is out: the old
  // manager goes, setting its own flag as it stops.
  tab->setCord(cordOf(dev1));
  EXPECT_EQ(counts.made, 2);
  EXPECT_FALSE(tab->Loading());
  tab->chartStep();
  EXPECT_EQ(counts.applies, 2) << "the new manager is asked at once";
  EXPECT_TRUE(tab->Loading());
  tab->chartStep();
  EXPECT_TRUE(tab->Loading()) << "only the new manager's answer completes it";
  finishRequest();
}

TEST_F(HistoryTab, CollapsingAndExpandingRestoresTheChartsWidth) {
  showOn(dev1);
  const int left = tab->ItemLeft(IDC_HIST_CHART), width = tab->ItemWidth(IDC_HIST_CHART);
  const int frameWidth = tab->ItemWidth(IDC_HIST_CHART_FRAME);
  tab->Action(IDC_HIST_COLLAPSE);
  settle();
  EXPECT_FALSE(tab->Expanded());
  EXPECT_TRUE(widgetOf(tab.get(), IDC_HIST_LIST)->isHidden());
  EXPECT_FALSE(widgetOf(tab.get(), IDC_HIST_EXPAND)->isHidden());
  EXPECT_LT(tab->ItemLeft(IDC_HIST_CHART), left);
  EXPECT_EQ(tab->ItemLeft(IDC_HIST_CHART) + tab->ItemWidth(IDC_HIST_CHART), left + width);
  tab->Action(IDC_HIST_EXPAND);
  settle();
  EXPECT_TRUE(tab->Expanded());
  EXPECT_EQ(tab->ItemLeft(IDC_HIST_CHART), left);
  EXPECT_EQ(tab->ItemWidth(IDC_HIST_CHART), width);
  EXPECT_EQ(tab->ItemWidth(IDC_HIST_CHART_FRAME), frameWidth);
  EXPECT_FALSE(widgetOf(tab.get(), IDC_HIST_LIST)->isHidden());
}

// A device that is not ready still gets its chart drawn when the tab shows:
// the chart's frame, scales and buttons, never what lay there before.
TEST_F(HistoryTab, TheChartIsDrawnWhenTheTabShowsForADeviceThatIsNotReady) {
  runtime->offline = true;
  showOn(dev1);
  ASSERT_FALSE(tab->Ready());
  QWidget* chart = widgetOf(tab.get(), IDC_HIST_CHART);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->isVisible());
  const QImage drawn = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int ink = 0;  // pixels darker than the chart's light background
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (qGray(drawn.pixel(x, y)) < 128) ++ink;
  const int area = drawn.width() * drawn.height();
  EXPECT_GT(ink, 0) << "no scale or text drawn";
  EXPECT_LT(ink, area / 2) << "the chart's area was never painted";
  drawn.save("dialog_png/iodev/history_not_ready.png");
}
