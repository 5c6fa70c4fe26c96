// The viewer page over the fixture page "Main" on a simulated comm: values
// after the first fetch, the info tip, presses on LEDs, links, the update
// cascade of a resize, a page change to none and the hit map's limit.
#include <QDir>
#include <QTest>
#include <cstdlib>

#include "Hist/pointitemdatamgr.h"
#include "QVAPPS/live/page_items_impl.h"
#include "live_fixture.h"

namespace live {
namespace {

// Creates the qvapps folder on each call, because QImage::save does not create missing folders and
// the ASSERT_TRUE around it would fail. The path is joined from adjacent literals, so
// QV_DIALOG_PNG_DIR must itself be a string literal.
std::string pngPath(const char* name) {
  QDir().mkpath(QV_DIALOG_PNG_DIR "/qvapps");
  return std::string(QV_DIALOG_PNG_DIR "/qvapps/") + name;
}

// Reads the value the item's graphic holds, not the runtime's, so a test sees what has reached the
// page. An index whose item is not a point item, or is null, gives -2, which matches none of the
// values expected here.
float shown(ViewerqvImpl* v, Item i) {
  auto* p = dynamic_cast<ViewerPageItemPointImpl*>(v->ItemAt(i));
  return p != nullptr ? static_cast<GrPointItem*>(p->Graphic())->GetValue() : -2.0f;
}

using ViewerPage = LiveFixture;

TEST_F(ViewerPage, ShowsEveryLiveItemWithItsValueAfterTheFirstFetch) {
  Show();
  ASSERT_NE(viewer_->Tools(), nullptr);
  EXPECT_EQ(viewer_->Flags(), 0);
  // The page holds ten items, and the image gets no live one, so nine are expected and the link
  // and the trend move up one index.
  ASSERT_EQ(viewer_->ItemCount(), static_cast<size_t>(kItemCount)) << "the picture has no live item";
  EXPECT_STREQ(viewer_->FooterText(), "QV Viewer 4.50");
  EXPECT_EQ(viewer_->PointLevel(), kCordBlock) << "one device: every point shares the address down to it";
  // Must come before the value checks: it ticks until the point list's cursor has reached its
  // count, then once more. The zero flags checked below are those left by that last tick.
  ASSERT_TRUE(TickUntilValues());
  EXPECT_EQ(shown(viewer_, kBar), 63.0f);
  EXPECT_EQ(shown(viewer_, kLed), 1.0f);
  EXPECT_EQ(shown(viewer_, kNumeric), 21.5f);
  EXPECT_EQ(shown(viewer_, kLockedLed), 1.0f);
  EXPECT_EQ(viewer_->Flags(), 0) << "the changed items were redrawn in the same tick";
  const std::string path = pngPath("viewer_page_live.png");
  ASSERT_TRUE(Picture().save(QString::fromStdString(path)));
  std::printf("%s\n", path.c_str());
}

TEST_F(ViewerPage, HoverOverALabelShowsTheInfoTipWithThePointsPath) {
  Show();
  ASSERT_TRUE(TickUntilValues());
  // Tries the item's pixels one after another, since a pixel inside it need not bring up the tip;
  // the first that does ends both loops.
  bool shownTip = false;
  DIBSect* map = viewer_->HitMap();
  for (int y = 0; y < map->Height() && !shownTip; y += 2) {
    for (int x = 0; x < map->Width() && !shownTip; x += 2) {
      if (static_cast<int>(map->GetPixel(x, y)) != kNumeric) continue;
      MoveTo({x, y});
      // The fake clock jumps 1.1 s after the move and before the tick, so the pointer counts as
      // resting without a real wait.
      clock_.AdvanceMs(1100);
      api_->Tick();
      int32_t tx = 0, ty = 0;
      const char* text = nullptr;
      shownTip = viewer_->ItemAt(kNumeric)->GetInfoTip(tx, ty, text);
      if (shownTip) {
        EXPECT_STREQ(text, "Temp");
      }
    }
  }
  ASSERT_TRUE(shownTip);
  EXPECT_EQ(viewer_->Hot(), kNumeric);
  const std::string path = pngPath("viewer_page_tip.png");
  ASSERT_TRUE(Picture().save(QString::fromStdString(path)));
  std::printf("%s\n", path.c_str());
}

// Presses every pixel of the item until one starts a drag; true when it did.
bool pressLamp(LiveFixture& f, ViewerqvImpl* v, int item) {
  DIBSect* map = v->HitMap();
  for (int y = 0; y < map->Height(); y += 2) {
    for (int x = 0; x < map->Width(); x += 2) {
      if (static_cast<int>(map->GetPixel(x, y)) != item) continue;
      f.MoveTo({x, y});
      v->Mouse(kMouseLeft, kMouseDown, x, y, kMkLButton);
      if (v->Dragging()) {
        // Releases on the same pixel before returning, so the caller sees the result of a whole
        // click and no drag is left open.
        v->Mouse(kMouseLeft, kMouseUp, x, y, 0);
        return true;
      }
    }
  }
  // False covers both an item whose presses start no drag and an item with no pixel at the even
  // coordinates scanned.
  return false;
}

TEST_F(ViewerPage, AClickOnAnLedWritesThroughTheDataManagerAndAReadOnlyOneRefuses) {
  Show();
  ASSERT_TRUE(TickUntilValues());
  // Both LEDs show Pump, so the read-only one is tried first, while the value is still 1. The
  // writable one then turns the same value from 1 to 0.
  EXPECT_FALSE(pressLamp(*this, viewer_, kLockedLed));
  EXPECT_EQ(RuntimeValue("Pump"), 1.0f);
  ASSERT_TRUE(pressLamp(*this, viewer_, kLed));
  EXPECT_EQ(shown(viewer_, kLed), 0.0f);
  auto* led = dynamic_cast<ViewerPageItemPointImpl*>(viewer_->ItemAt(kLed));
  // No tick runs between the release and these checks, so the 0 in the table comes from the press
  // and not from a later tick.
  EXPECT_EQ(viewer_->Fetch()->manager->GetValue(led->ValueIndex()), 0.0f) << "in the table at once";
  EXPECT_EQ(RuntimeValue("Pump"), 0.0f) << "and written to the device";
  EXPECT_FALSE(led->IsPressed());
}

TEST_F(ViewerPage, ALinkAsksTheHostForItsTargetPage) {
  Show();
  ASSERT_FALSE(pressLamp(*this, viewer_, kText0)) << "texts take no press";
  DIBSect* map = viewer_->HitMap();
  // The scan stops at the first page request, so the exact comparison below also shows that one
  // click asks only once.
  for (int y = 0; y < map->Height() && host_.pages.empty(); y += 2)
    for (int x = 0; x < map->Width() && host_.pages.empty(); x += 2)
      if (static_cast<int>(map->GetPixel(x, y)) == kLink) Click({x, y});
  EXPECT_EQ(host_.pages, std::vector<std::string>{"Boiler"});
}

TEST_F(ViewerPage, AOnePixelResizeRetoolsRebuildsRedrawsAndPaintsInOneUpdate) {
  Show();
  ViewerPageItem* before = viewer_->ItemAt(kBar);
  // The old pointers are kept only to be compared after the update; they must not be dereferenced
  // then, as the update replaces what they point to.
  SizedDrawingTools* oldTools = viewer_->Tools();
  DIBSect* oldMap = viewer_->HitMap();
  viewer_->Sized(801, 640);
  // Sized only marks the work, and Update carries it out and clears the flags. The mask lets other
  // flags be set as well.
  EXPECT_EQ(viewer_->Flags() & kViewerRetool, kViewerRetool);
  viewer_->Update();
  EXPECT_EQ(viewer_->Flags(), 0);
  EXPECT_NE(viewer_->Tools(), oldTools);
  EXPECT_NE(viewer_->HitMap(), oldMap);
  EXPECT_EQ(viewer_->ItemCount(), static_cast<size_t>(kItemCount));
  EXPECT_NE(viewer_->ItemAt(kBar), before) << "rebuilt";
  // The trend is the last live item, so finding its pixel shows that the redraw reached the end of
  // the list.
  EXPECT_NE(PixelOf(kTrend).x, -1) << "redrawn into the new hit map";
  viewer_->Sized(801, 640);
  EXPECT_EQ(viewer_->Flags(), 0) << "the same size changes nothing";
}

TEST_F(ViewerPage, SettingNoPageStopsFetchingAndLaterTicksDrawNothing) {
  Show();
  ASSERT_TRUE(TickUntilValues());
  api_->SetPage(nullptr);
  EXPECT_EQ(viewer_->Fetch(), nullptr);
  EXPECT_EQ(viewer_->ItemCount(), 0u);
  EXPECT_EQ(viewer_->Points(), nullptr);
  // Repeated ticks would reveal a fetch or an item list being started again without a page.
  for (int i = 0; i < 20; ++i) api_->Tick();
  EXPECT_EQ(viewer_->ItemCount(), 0u);
  EXPECT_EQ(viewer_->Fetch(), nullptr);
}

TEST_F(ViewerPage, OnlyTheFirst255ItemsReactToThePointer) {
  PageDef* many = theProject->addPage("Many");
  for (int i = 0; i < 300; ++i)
    many->addItem(CountedPtr<PageItemDef>(new TextItemDef(many, (i % 20) * 6000, (i / 20) * 6000, 5000, 4000, 0, "x")));
  // Done by hand instead of through Show, which would set the fixture's own page.
  viewer_->Sized(800, 640);
  api_->SetPage(many);
  api_->Refresh();
  ASSERT_EQ(viewer_->ItemCount(), 300u);
  EXPECT_NE(PixelOf(254).x, -1);
  EXPECT_EQ(PixelOf(255 + 1).x, -1);
  // Item 280 stands in column 0 of row 14 (280 % 20 and 280 / 20). The point is one pixel inside
  // its corner, and the gaps in the grid keep neighbours from covering it.
  const GdiPoint late{viewer_->ItemAt(280)->GetX() + 1, viewer_->ItemAt(280)->GetY() + 1};
  MoveTo(late);
  EXPECT_EQ(viewer_->Hot(), kViewerNoItem);
}

TEST_F(ViewerPage, TheWorkbenchsEmptyTitleLeavesTheFooterStartingWithABlank) {
  // Set before Show, since GetTitle hands out a pointer into this string and a later assignment
  // could invalidate it.
  host_.title = "";
  Show();
  EXPECT_STREQ(viewer_->FooterText(), " Viewer 4.50");
}

// A press on a bar graph or an LED held while the page changes or the
// window's new size rebuilds the items: the drag ends with its items, and
// the moves and the release that follow touch nothing of theirs.
TEST_F(ViewerPage, APageChangeOrAResizeMidDragEndsTheDrag) {
  enum class Change { kOtherPage, kNoPage, kResize };
  struct Case {
    const char* name;
    Item item;
    Change change;
  } cases[] = {
      {"bar graph, resize", kBar, Change::kResize},
      {"bar graph, other page", kBar, Change::kOtherPage},
      {"bar graph, no page", kBar, Change::kNoPage},
      {"LED, resize", kLed, Change::kResize},
      {"LED, other page", kLed, Change::kOtherPage},
  };
  // Events go through the real widget here instead of viewer_->Mouse, so the window has to be
  // shown and exposed first.
  QWidget* w = window_.get();
  w->resize(800, 640);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left another page or none, so each case sets the page again and
    // waits for fresh values.
    api_->SetPage(page_);
    api_->Refresh();
    ASSERT_TRUE(TickUntilValues());
    const float level = RuntimeValue("Level"), pump = RuntimeValue("Pump");
    // Press the item where it starts a drag, as the user's pointer does.
    bool dragging = false;
    QPoint pressed;
    DIBSect* map = viewer_->HitMap();
    for (int y = 0; y < map->Height() && !dragging; y += 2) {
      for (int x = 0; x < map->Width() && !dragging; x += 2) {
        if (static_cast<int>(map->GetPixel(x, y)) != c.item) continue;
        // The detour over x + 1 makes the next move a change of position even if the pointer
        // already stood at x.
        QTest::mouseMove(w, QPoint(x + 1, y));
        QTest::mouseMove(w, QPoint(x, y));
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        dragging = viewer_->Dragging();
        pressed = QPoint(x, y);
        // A press that started no drag is released at once, so the next pixel is tried with the
        // button up.
        if (!dragging) QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
      }
    }
    ASSERT_TRUE(dragging);
    switch (c.change) {
      case Change::kResize:
        // Grows from the current width, so the second resize case changes the size too: 800 to
        // 801, then 801 to 802. An unchanged size would rebuild nothing.
        w->resize(w->width() + 1, w->height());
        api_->Tick();
        break;
      case Change::kOtherPage: api_->SetPage(theProject->getPage(1)); break;
      case Change::kNoPage: api_->SetPage(nullptr); break;
    }
    EXPECT_FALSE(viewer_->Dragging());
    QTest::mouseMove(w, pressed + QPoint(0, 3));
    QTest::mouseMove(w, pressed + QPoint(0, 6));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pressed + QPoint(0, 6));
    // Both values must equal those read before the press. For the LED this matters at the release:
    // a completed click would have turned Pump over.
    EXPECT_EQ(RuntimeValue("Level"), level) << "an ended drag writes nothing";
    EXPECT_EQ(RuntimeValue("Pump"), pump);
  }
}

}  // namespace
}  // namespace live
