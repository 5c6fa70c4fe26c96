/*
 * Plays scripts of pointer, key and timer steps on page items and compares the booleans they
 * answer, the events they send to their owner and the value they end with. Each row of kCases
 * names an item kind; the fixture builds that item, and for every pointer step it turns a named
 * place into coordinates by searching a widget built with the same labels and tools. Time comes
 * from a fake clock that moves only when a script says so. The tests after the table cover
 * SetValue, the factories' handling of null arguments, and the extent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/grpointitems.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "item_fixture.h"
#include "testing/fakes/fakeclock.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Also the value a new bar graph item holds before its first SetValue.
constexpr float kMissing = -1e37f;

// Named places on an item, found on a widget built alike through its hit
// tests, so the rows hold whatever geometry the widgets have.
// CloseBoxRetooled: the close box of a widget made for the other tools.
enum Place { Bar25, BelowBar, Title, Lamp, BesideLamp, CloseBox, SizeBox, Inside, Outside, Label, Beyond, CloseBoxRetooled };

// Down, Char, Key, Hover, Leave and Info each add a letter to the results; Move, Up, Timer,
// AdvanceMs and ReTool add none, so a results string can be shorter than its script.
enum Op { Down, Move, Up, Char, Key, Hover, Leave, Timer, AdvanceMs, Info, ReTool };

struct Step {
  Op op;
  int arg = 0;  // a Place, a character, a key or milliseconds
};

// Events are compared as a whole list, so a row also fails on one too many or on a changed order.
// tolerance is for values read off a pixel; the test adds a small margin of its own.
struct ItemCase {
  const char* name;
  int kind;
  int format;  // format index of the formatter
  float start;
  std::vector<Step> script;
  const char* results;  // T/F of each step that answers a boolean
  std::vector<int> events;
  float final;
  float tolerance = 0;
};

// The default of -1, -1 is what find gives when no pixel hits.
struct Point {
  int x = -1, y = -1;
};

// Scans row by row from the top left, so it gives the first hit, which may be an edge pixel and
// not the middle of the part.
Point find(int w, int h, const std::function<bool(int, int)>& hit) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (hit(x, y)) return {x, y};
  return {};
}

class Items : public testing::TestWithParam<ItemCase> {
 protected:
  // The two tool sets differ in unit, so ReTool can move the parts of an item. The range 0 to 100
  // makes a bar fraction of 0.25 the value 25.
  void SetUp() override {
    tools_ = toolsOfUnit(1000);
    other_ = toolsOfUnit(700);
    fmt_.reset(createItemFmt("%", GetParam().format, 0, 100, nullptr));
  }

  // The caller owns the item. Labels, unit and tools must match those in Where, or the places
  // found there may miss this item's parts. Id 7 comes back with each event and is checked. A kind
  // not listed gives null, which stops the test before the script starts.
  GrPointItem* Make(int kind) {
    SizedDrawingTools* t = tools_.get();
    switch (kind) {
      case 1:
        return createGrItemBarGraph(t, "Flow", fmt_.get(), 7, &owner_);
      case 2:
        return createGrItemQVBarGraph(t, fmt_.get(), 7, &owner_);
      case 3:
        return createGrItemQVBarGraphSmall(t, fmt_.get(), 7, &owner_);
      case 4:
        return createGrItemLed(t, "Pump", fmt_.get(), 7, &owner_);
      case 5:
        return createGrItemLedSmall(t, "", fmt_.get(), 7, &owner_);
      case 10:
        return createGrItemLink(t, "Boiler room", 7, &owner_);
      case 11:
        return createGrItemNumeric(t, "Supply", fmt_.get(), 7, &owner_);
    }
    return nullptr;
  }

  // Builds a widget like the item's own and asks its hit tests for the place. The size is read
  // from the item at each call, so a step after ReTool works with the size of that moment.
  Point Where(int kind, int place, GrItem& item) {
    SizedDrawingTools* t = tools_.get();
    const int w = item.GetWidth(), h = item.GetHeight();
    if (place == Outside) return {-40, -40};
    // Past the lower right corner, which a check for negative coordinates alone would still
    // accept.
    if (place == Beyond) return {w + 5, h + 5};
    if (kind == 1 || kind == 2) {
      char lo[64], hi[64];
      fmt_->MinText(lo, sizeof lo);
      fmt_->MaxText(hi, sizeof hi);
      std::unique_ptr<GrBarGraph> bg(createGrBarGraph("Flow", fmt_->GetUnit(), lo, hi, t));
      std::unique_ptr<GrQVBarGraph> qv(createGrQVBarGraph(fmt_->GetUnit(), lo, hi, t));
      auto hitBar = [&](int x, int y) { return kind == 1 ? bg->HitBar(x, y) : qv->HitBar(x, y); };
      auto frac = [&](int x, int y) { return kind == 1 ? bg->FractionAt(x, y) : qv->FractionAt(x, y); };
      if (place == Bar25 || place == BelowBar) {
        Point best;
        // Wider than any real distance: a fraction from 0 to 1 is at most 0.75 away from 0.25, so
        // the first bar pixel is taken and later ones must be strictly closer.
        float gap = 2;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (hitBar(x, y) && std::fabs(frac(x, y) - 0.25f) < gap) {
              gap = std::fabs(frac(x, y) - 0.25f);
              best = {x, y};
            }
        // BelowBar keeps the column of Bar25 and lies 20 pixels below the item, so the drag leads
        // straight down past the end of the bar.
        return place == Bar25 ? best : Point{best.x, h + 20};
      }
      // Title is asked of the kind 1 widget and the boxes of the kind 2 widget, whichever kind the
      // row has, so a row must pick a place its kind owns.
      if (place == Title) return find(w, h, [&](int x, int y) { return bg->HitTitle(x, y); });
      if (place == CloseBox) return find(w, h, [&](int x, int y) { return qv->HitCloseBox(x, y); });
      if (place == CloseBoxRetooled) {
        // After ReTool the close box lies where a widget of the other unit has it, so the search
        // needs other_.
        std::unique_ptr<GrQVBarGraph> o(createGrQVBarGraph(fmt_->GetUnit(), lo, hi, other_.get()));
        return find(w, h, [&](int x, int y) { return o->HitCloseBox(x, y); });
      }
      if (place == SizeBox) return find(w, h, [&](int x, int y) { return qv->HitSizeBox(x, y); });
    }
    if (kind == 3) {
      std::unique_ptr<GrQVSmallBarGraph> s(createGrQVSmallBarGraph(fmt_->GetUnit(), t));
      if (place == CloseBox) return find(w, h, [&](int x, int y) { return s->HitCloseBox(x, y); });
      if (place == SizeBox) return find(w, h, [&](int x, int y) { return s->HitSizeBox(x, y); });
    }
    if (kind == 4) {
      std::unique_ptr<GrLED> led(createGrLED("Pump", t));
      if (place == Lamp) return find(w, h, [&](int x, int y) { return led->HitLamp(x, y); });
      if (place == Label) return find(w, h, [&](int x, int y) { return led->HitLabel(x, y); });
      if (place == BesideLamp) return find(w, h, [&](int x, int y) { return !led->HitLamp(x, y); });
    }
    if (kind == 5) {
      std::unique_ptr<GrQVLED> led(createGrQVLED("", t));
      if (place == Lamp) return find(w, h, [&](int x, int y) { return led->HitLamp(x, y); });
      // The close box lies beyond the reported width.
      if (place == CloseBox) return find(2 * w, h, [&](int x, int y) { return led->HitCloseBox(x, y); });
      // The close box is left out too, because a release on it would fire an armed close.
      if (place == BesideLamp)
        return find(w, h, [&](int x, int y) { return !led->HitLamp(x, y) && !led->HitCloseBox(x, y); });
    }
    if (kind == 11) {
      std::unique_ptr<GrNumeric> n(createGrNumeric(fmt_->GetUnit(), "Supply", t));
      if (place == Label) return find(w, h, [&](int x, int y) { return n->HitLabel(x, y); });
    }
    // The centre, for a kind that found no match above; the link rows use it.
    if (place == Inside) return {w / 2, h / 2};
    ADD_FAILURE() << "no place " << place << " on kind " << kind;
    return {};
  }

  // The item is a local of the test body and is destroyed before these members, whose addresses it
  // was given.
  std::unique_ptr<SizedDrawingTools> tools_, other_;
  std::unique_ptr<GrItemFmt> fmt_;
  RecordingParent owner_;
};

TEST_P(Items, ScriptGivesResultsEventsAndValue) {
  const ItemCase& k = GetParam();
  // Lives until the test ends, so hover times follow the AdvanceMs steps and not the speed of the
  // run.
  FakeClock clock;
  std::unique_ptr<GrPointItem> item(Make(k.kind));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetKind(), k.kind);
  // Must send no event: BarPressOutsideTheBar and other rows expect an empty list after it.
  item->SetValue(k.start);
  std::string results;
  auto answer = [&](bool b) { results += b ? 'T' : 'F'; };
  for (const Step& s : k.script) {
    Point p;
    if (s.op == Down || s.op == Move || s.op == Up || s.op == Hover) {
      p = Where(k.kind, s.arg, *item);
      ASSERT_GE(p.x + 40, 0) << "place " << s.arg << " not found";
    }
    switch (s.op) {
      case Down:
        answer(item->OnMouseDown(p.x, p.y, 0));
        break;
      case Move:
        item->OnMouseMove(p.x, p.y);
        break;
      case Up:
        item->OnMouseUp(p.x, p.y);
        break;
      case Char:
        answer(item->OnChar(static_cast<char>(s.arg)));
        break;
      case Key:
        answer(item->OnKey(s.arg));
        break;
      case Hover:
        answer(item->OnMouseHover(p.x, p.y));
        break;
      case Leave:
        answer(item->OnMouseLeave());
        break;
      case Timer:
        item->OnTimer();
        break;
      case AdvanceMs:
        // Moves the clock only; the item reacts at the next Timer step. In BarHover the timer at
        // 1000 ms shows nothing, the one at 1001 ms sends event 4, and the repeated one sends
        // nothing more.
        clock.AdvanceMs(s.arg);
        break;
      case Info:
        answer(item->IsInfoShown());
        break;
      case ReTool:
        item->SetTools(other_.get());
        break;
    }
  }
  EXPECT_EQ(results, k.results);
  EXPECT_EQ(owner_.events, k.events);
  for (int id : owner_.ids) EXPECT_EQ(id, 7);
  // NaN is unequal to itself, so EXPECT_NEAR could not pass for it.
  if (std::isnan(k.final)) {
    EXPECT_TRUE(std::isnan(item->GetValue()));
  } else {
    EXPECT_NEAR(item->GetValue(), k.final, k.tolerance + 1e-4f);
  }
}

// One pixel of the bar is about 100 / bar height; the stand-in bars are
// 190 pixels high at unit 1000, real ones larger.
constexpr float kPixel = 0.6f;

// In BarDragBelowAndRelease the press at 25 % sends 1 and answers the one T, the drag below the
// bar sends 1, and the release sends 2 and leaves 0. Variant A (kind 1) sends 1 when Enter
// confirms an unchanged value; variant B (kinds 2, 3 and 11) does not, but answers a cancel
// without an entry with events 0 and 1. BarUpArrowNotLimited adds 0.1 to 99.95 and passes the
// maximum. On kinds 3 and 5 a press on the close box outlasts a release elsewhere and fires at the
// next release on the box.
const ItemCase kCases[] = {
    // Bar graph: drag, release below the bar.
    {"BarPressAt25", 1, 0, 60, {{Down, Bar25}}, "T", {1}, 25, kPixel},
    {"BarDragBelowAndRelease", 1, 0, 60, {{Down, Bar25}, {Move, BelowBar}, {Up, BelowBar}}, "T", {1, 1, 2}, 0},
    {"BarPressOutsideTheBar", 1, 0, 60, {{Down, Outside}, {Up, Outside}}, "F", {}, 60},
    // Typing variant A.
    {"BarTypeSameThenEnter", 1, 0, 5, {{Char, '5'}, {Char, '\r'}}, "TF", {1, 1}, 5},
    {"BarTypeOtherThenEnter", 1, 0, 5, {{Char, '6'}, {Char, '\r'}}, "TT", {1, 2, 1}, 6},
    {"BarCancelWithoutEntry", 1, 0, 5, {{Char, 0}}, "F", {}, 5},
    {"BarCancelDuringEntry", 1, 0, 5, {{Char, '7'}, {Char, 0}, {Char, '\r'}}, "TTT", {1, 1, 1}, 5},
    {"BarIgnoredCharacter", 1, 0, 5, {{Char, 'q'}}, "T", {1}, 5},
    {"BarUpArrowNotLimited", 1, 1, 99.95f, {{Key, 0x26}}, "T", {2}, 100.05f},
    {"BarDownArrow", 1, 0, 5, {{Key, 0x28}}, "T", {2}, 4},
    {"BarOtherKey", 1, 0, 5, {{Key, 0x25}}, "F", {}, 5},
    {"BarEntryOutlivesNewTools", 1, 0, 5, {{Char, '1'}, {Char, '2'}, {ReTool}, {Char, '\r'}}, "TTT", {1, 1, 2, 1}, 12},
    {"BarArrowLeavesEntryAlone", 1, 0, 5, {{Char, '9'}, {Key, 0x26}, {Char, '\r'}}, "TTT", {1, 2, 2, 1}, 9},
    // Typing variant B.
    {"NumericTypeSameThenEnter", 11, 0, 5, {{Char, '5'}, {Char, '\r'}}, "TF", {1}, 5},
    {"NumericTypeOtherThenEnter", 11, 0, 5, {{Char, '6'}, {Char, '\r'}}, "TT", {1, 2, 1}, 6},
    {"NumericCancel", 11, 0, 5, {{Char, 0}}, "T", {0, 1}, 5},
    {"NumericNoPointerEditing", 11, 0, 5, {{Down, Label}}, "F", {}, 5},
    {"QVTypeSameThenEnter", 2, 0, 5, {{Char, '5'}, {Char, '\r'}}, "TF", {1}, 5},
    {"QVTypeOtherThenEnter", 2, 0, 5, {{Char, '6'}, {Char, '\r'}}, "TT", {1, 2, 1}, 6},
    {"QVCancel", 2, 0, 5, {{Char, 0}}, "T", {0, 1}, 5},
    {"QVSmallTypeSameThenEnter", 3, 0, 5, {{Char, '5'}, {Char, '\r'}}, "TF", {1}, 5},
    {"QVSmallCancel", 3, 0, 5, {{Char, 0}}, "T", {0, 1}, 5},
    {"QVSmallUpArrow", 3, 2, 5, {{Key, 0x26}}, "T", {2}, 5.01f},
    // QV bar graph: the drag value is shown, the value changes at the release.
    {"QVDragKeepsValueUntilRelease", 2, 0, 60, {{Down, Bar25}}, "T", {1}, 60},
    {"QVDragRelease", 2, 0, 60, {{Down, Bar25}, {Up, Bar25}}, "T", {1, 2}, 25, kPixel},
    {"QVClosePressReleasedOutsideStaysArmed", 2, 0, 5, {{Down, CloseBox}, {Up, Outside}}, "T", {}, 5},
    {"QVClosePressArmedThenReleasedInside",
     2,
     0,
     5,
     {{Down, CloseBox}, {Up, Outside}, {Down, CloseBox}, {Up, CloseBox}},
     "TT",
     {50},
     5},
    {"QVCloseArmedOverNewTools", 2, 0, 5, {{Down, CloseBox}, {ReTool}, {Up, CloseBoxRetooled}}, "T", {50}, 5},
    {"QVSizeBox", 2, 0, 5, {{Down, SizeBox}, {Up, SizeBox}}, "T", {100}, 5},
    {"QVSmallSizeBox", 3, 0, 5, {{Down, SizeBox}, {Up, SizeBox}}, "T", {101}, 5},
    {"QVSmallCloseBox", 3, 0, 5, {{Down, CloseBox}, {Up, Outside}, {Up, CloseBox}}, "T", {50}, 5},
    // LED.
    {"LedPressAndReleaseOnLamp", 4, 0, 0, {{Down, Lamp}, {Up, Lamp}}, "T", {1, 2}, 1},
    {"LedReleaseBesideLamp", 4, 0, 0, {{Down, Lamp}, {Up, BesideLamp}}, "T", {1, 1}, 0},
    {"LedOnPressedOff", 4, 0, 1, {{Down, Lamp}, {Up, Lamp}}, "T", {1, 2}, 0},
    {"LedPressBesideLamp", 4, 0, 0, {{Down, BesideLamp}}, "F", {}, 0},
    {"LedEnterAtMissing", 4, 0, kMissing, {{Char, '\r'}}, "T", {2}, 0},
    {"LedEnterAtNaN", 4, 0, kNaN, {{Char, '\r'}}, "T", {2}, 0},
    {"LedEnterAtHalf", 4, 0, 0.5f, {{Char, '\r'}}, "T", {2}, 0},
    {"LedEnterAtZero", 4, 0, 0, {{Char, '\r'}}, "T", {2}, 1},
    {"LedEnterAtMinusZero", 4, 0, -0.0f, {{Char, '\r'}}, "T", {2}, 1},
    {"LedArrows", 4, 0, 0, {{Key, 0x26}, {Key, 0x28}, {Key, 0x41}}, "TTF", {2, 2}, 0},
    {"LedOtherCharacters", 4, 0, 0, {{Char, 0}, {Char, '1'}}, "FF", {}, 0},
    // Small LED.
    {"SmallLedTogglesOnPress", 5, 0, 0, {{Down, Lamp}, {Up, Lamp}}, "F", {2}, 1},
    {"SmallLedEnter", 5, 0, 1, {{Char, '\r'}}, "T", {2}, 0},
    {"SmallLedIgnoresCancel", 5, 0, 1, {{Char, 0}}, "F", {}, 1},
    {"SmallLedClose", 5, 0, 1, {{Down, CloseBox}, {Up, BesideLamp}, {Up, CloseBox}}, "T", {50}, 1},
    {"SmallLedPressElsewhere", 5, 0, 1, {{Down, BesideLamp}}, "F", {}, 1},
    // Link.
    {"LinkInside", 10, 0, 0, {{Down, Inside}, {Up, Inside}}, "T", {3}, 0},
    {"LinkReleasedOutside", 10, 0, 0, {{Down, Inside}, {Up, Outside}}, "T", {}, 0},
    {"LinkReleasedBeyond", 10, 0, 0, {{Down, Inside}, {Up, Beyond}}, "T", {}, 0},
    {"LinkPressedOutside", 10, 0, 0, {{Down, Outside}, {Up, Inside}}, "T", {}, 0},
    {"LinkEnter", 10, 0, 0, {{Char, '\r'}, {Char, 'a'}}, "TF", {3}, 0},
    // Hover and information: exactly one second shows nothing.
    {"BarHover",
     1,
     0,
     5,
     {{Hover, Title},
      {AdvanceMs, 1000},
      {Timer},
      {Info},
      {AdvanceMs, 1},
      {Timer},
      {Timer},
      {Info},
      {Hover, Outside},
      {Timer},
      {Info}},
     "FFTFF",
     {4, 5},
     5},
    {"BarHoverLeave",
     1,
     0,
     5,
     {{Hover, Title}, {AdvanceMs, 1500}, {Timer}, {Leave}, {Leave}, {Timer}},
     "FFF",
     {4, 5},
     5},
    {"BarHoverEndsBeforeTheSecond",
     1,
     0,
     5,
     {{Hover, Title}, {AdvanceMs, 900}, {Hover, Outside}, {AdvanceMs, 900}, {Timer}},
     "FF",
     {},
     5},
    {"LedHoverOnLabel", 4, 0, 0, {{Hover, Label}, {AdvanceMs, 1001}, {Timer}, {Leave}}, "FF", {4, 5}, 0},
    {"NumericHoverOnLabel", 11, 0, 5, {{Hover, Label}, {AdvanceMs, 2000}, {Timer}, {Info}}, "FT", {4}, 5},
    {"QVHasNoHover", 2, 0, 5, {{Hover, CloseBox}, {AdvanceMs, 2000}, {Timer}, {Info}}, "FF", {}, 5},
};

// The row's name becomes part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Graphics, Items, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ItemCase>& i) { return std::string(i.param.name); });

// SetValue answers whether the value changed, without telling the owner. NaN differs from itself,
// so setting it twice counts as a change twice. A link refuses values and keeps 0; an LED accepts
// a null formatter and starts at 0, not at kMissing.
TEST(PointItems, SetValueReportsAChange) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrItemFmt> fmt(createItemFmt("", 0, 0, 100, nullptr));
  RecordingParent owner;
  std::unique_ptr<GrPointItem> item(createGrItemBarGraph(tools.get(), "", fmt.get(), 0, &owner));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetValue(), kMissing);
  EXPECT_TRUE(item->SetValue(3));
  EXPECT_FALSE(item->SetValue(3));
  EXPECT_TRUE(item->SetValue(kNaN));
  EXPECT_TRUE(item->SetValue(kNaN));
  EXPECT_TRUE(item->SetValue(3));
  std::unique_ptr<GrPointItem> link(createGrItemLink(tools.get(), "Next", 0, &owner));
  EXPECT_FALSE(link->SetValue(4));
  EXPECT_EQ(link->GetValue(), 0);
  std::unique_ptr<GrPointItem> led(createGrItemLed(tools.get(), "", nullptr, 0, &owner));
  EXPECT_EQ(led->GetValue(), 0);
  EXPECT_TRUE(owner.events.empty());
}

// An LED can do without a formatter, so its null result here comes from the null tools.
TEST(PointItems, FactoriesNeedTheirFormatterAndTools) {
  auto tools = toolsOfUnit(1000);
  RecordingParent owner;
  EXPECT_EQ(createGrItemBarGraph(tools.get(), "", nullptr, 0, &owner), nullptr);
  EXPECT_EQ(createGrItemNumeric(tools.get(), "", nullptr, 0, &owner), nullptr);
  EXPECT_EQ(createGrItemLed(nullptr, "", nullptr, 0, &owner), nullptr);
}

// The widget gets the same label, unit and tools as the item, since its size may depend on them.
TEST(PointItems, ExtentIsTheWidgets) {
  auto tools = toolsOfUnit(1000);
  std::unique_ptr<GrItemFmt> fmt(createItemFmt("", 0, 0, 100, nullptr));
  std::unique_ptr<GrPointItem> item(createGrItemNumeric(tools.get(), "x", fmt.get(), 0, nullptr));
  std::unique_ptr<GrNumeric> widget(createGrNumeric("", "x", tools.get()));
  EXPECT_EQ(item->GetWidth(), widget->GetWidth());
  EXPECT_EQ(item->GetHeight(), widget->GetHeight());
  // Without an owner the item still works.
  EXPECT_TRUE(item->OnChar('4'));
  // True because 4 differs from the value held before; confirming an unchanged value answers
  // false, as in NumericTypeSameThenEnter.
  EXPECT_TRUE(item->OnChar('\r'));
  EXPECT_EQ(item->GetValue(), 4);
}

}  // namespace
