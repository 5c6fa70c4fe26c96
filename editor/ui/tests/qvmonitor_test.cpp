// Value monitors over a real canvas model and a recording canvas: where
// they sit, what they draw, the input they pass to their item, and what
// their item's events do to the canvas and the stored placements.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/grpointitems.h"
#include "Graphics/sizedtools.h"
#include "editor/tests/editor_helpers.h"
#include "editor/ui/connectiongraphics.h"
#include "editor/ui/qvmonitor.h"
#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdiobjects.h"
#include "platform/ui/uiwindow.h"

namespace {

// The canvas at zoom 100 with fixed pin positions: every source leaves at
// (100, 200), every target is entered at (400, 260), a stub ends 3200 units
// to the right of its source.
struct FakeCanvas : MonitorCanvas {
  std::unique_ptr<SizedDrawingTools> tools;
  std::unique_ptr<ConnectionGraphics> wires;
  ProqvContents* contents = nullptr;
  std::vector<std::string> calls;
  std::vector<std::pair<int32_t, float>> writes;
  // Runs inside RedrawMonitors, as the canvas's render does.
  std::function<void()> onRedraw;

  explicit FakeCanvas(ProqvContents* c) : contents(c) {
    platform::ui::ensureApplication();
    tools.reset(createSizedDrawingToolsScaled(nullptr, 800, 600, 1.0));
    wires.reset(newConnectionGraphics(tools.get()));
  }
  SizedDrawingTools* Tools() override { return tools.get(); }
  ConnectionGraphics* Wires() override { return wires.get(); }
  void ConnectionEnds(const Connection& c, WireEnd& a, WireEnd& b) override {
    a = {kSideRight, 100, 200};
    b = c.target.block != nullptr ? WireEnd{kSideLeft, 400, 260}
                                  : WireEnd{kSideLeft, 100 + tools->ToPixelsX(3200), 200};
  }
  int32_t AnalogMonitorSize() override { return tools->ToPixelsX(1500); }
  int32_t DigitalMonitorSize() override { return tools->ToPixelsX(1000); }
  void RedrawMonitors() override {
    calls.push_back("redraw");
    if (onRedraw) onRedraw();
  }
  void ClearMonitorTyped() override { calls.push_back("typed"); }
  void MonitorClosed() override { calls.push_back("closed"); }
  bool SetBlockValue(int32_t index, float value) override {
    writes.emplace_back(index, value);
    contents->SetValue(index, value);
    return true;
  }
  ProqvContents* Contents() override { return contents; }
};

// AV1 feeds PID3, DV2 feeds nothing: connections AV1 -> PID3, then the
// stubs of DV2 and PID3.
struct Fixture {
  CountedPtr<DeviceDef> d = makeDevice();
  FncBlkDef* av1 = addLogic(d.get(), BT_AV, "AV1");
  FncBlkDef* dv2 = addLogic(d.get(), BT_DV, "DV2");
  FncBlkDef* pid = addPid(d.get(), "PID3", "AV1");
  RecordingParent controller;  // receives the values written to blocks
  std::unique_ptr<ProqvContents> c{makeProqvContents(d.get(), &controller)};
  FakeCanvas canvas{c.get()};

  const Connection& conn(int32_t i) { return *c->GetConnection(i); }
  std::vector<uint8_t> stored() {
    int32_t size = 0;
    const uint8_t* p = d->getAux("MONITOR_INFO", size);
    return p == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + size);
  }
  // The small byte of the first stored entry: after the 12-byte header,
  // the count and two names, kind and fraction.
  int storedSmall() {
    const auto b = stored();
    return b.size() >= 12 + 4 + 45 ? b[12 + 4 + 16 + 16 + 4 + 8] : -1;
  }
};

// An owner that records events, for finding where an item reacts.
struct Probe : GrItemParent {
  std::vector<int> events;
  bool Notify(int, int event) override {
    events.push_back(event);
    return true;
  }
};

// The first item point at which a press and release report `event`, made
// on a probe item of the same kind and tools; (-1, -1) when none does.
GdiPoint findPoint(FakeCanvas& canvas, GrItemFmt* fmt, bool small, int event) {
  Probe probe;
  std::unique_ptr<GrPointItem> item(small ? createGrItemQVBarGraphSmall(canvas.Tools(), fmt, 0, &probe)
                                          : createGrItemQVBarGraph(canvas.Tools(), fmt, 0, &probe));
  for (int y = 0; y < item->GetHeight(); ++y) {
    for (int x = 0; x < item->GetWidth(); ++x) {
      probe.events.clear();
      item->OnMouseDown(x, y, 0);
      item->OnMouseUp(x, y);
      for (int e : probe.events) {
        if (e == event) return {x, y};
      }
    }
  }
  return {-1, -1};
}

TEST(QVMonitor, MadeByTheSourceKindWithItsItemAndLeader) {
  Fixture f;
  ASSERT_EQ(f.c->GetConnectionCount(), 3);
  struct Case {
    int32_t connection;
    uint8_t small;
    int kind;
    int32_t leader;
  } cases[] = {
      {0, 0, kGrKindQVBarGraph, 12},
      {0, 1, kGrKindQVBarGraphSmall, 12},
      {1, 0, kGrKindLedSmall, 8},
      {1, 1, kGrKindLedSmall, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.connection * 10 + k.small);
    std::unique_ptr<QVMonitor> m(newMonitor({f.conn(k.connection), 2, 0.0, k.small}, &f.canvas));
    ASSERT_NE(m->Item(), nullptr);
    EXPECT_EQ(m->Item()->GetKind(), k.kind);
    EXPECT_EQ(dynamic_cast<AnalogMonitor*>(m.get()) != nullptr, k.kind != kGrKindLedSmall);
    int32_t wx = 0, wy = 0, ox = 0, oy = 0;
    m->WirePoint(wx, wy);
    m->ItemOrigin(ox, oy);
    EXPECT_EQ(ox, wx - m->Item()->GetWidth() / 2);
    EXPECT_EQ(oy, wy - (m->Item()->GetHeight() + k.leader));
  }
  std::unique_ptr<QVMonitor> m(newMonitor({f.conn(0), 2, 0.0, 0}, &f.canvas));
  EXPECT_EQ(m->SourceBlockIndex(), f.conn(0).source.block->BlockIndex());
}

TEST(QVMonitor, WirePointAlongItsRun) {
  Fixture f;
  const WireEnd a{kSideRight, 100, 200}, b{kSideLeft, 400, 260};
  const WireEnd stubEnd{kSideLeft, 100 + f.canvas.Tools()->ToPixelsX(3200), 200};
  ConnectionGraphics* cg = f.canvas.Wires();
  struct Case {
    int32_t connection;
    uint32_t kind;
    double fraction;
    int32_t x, y;
  } cases[] = {
      {1, 1, 0.5, 100 + static_cast<int32_t>(cg->RouteOffset(a, stubEnd, 1) * 0.5), 200},
      {0, 2, 0.0, 100, 200},
      {0, 2, 0.3, 100 + static_cast<int32_t>(cg->RouteOffset(a, b, 2) * 0.3), 200},
      {0, 3, 0.0, 400, 260},
      {0, 3, 0.7, 400 - static_cast<int32_t>(cg->RouteOffset(a, b, 3) * 0.7), 260},
      {0, 3, -0.1, 400 - static_cast<int32_t>(cg->RouteOffset(a, b, 3) * -0.1), 260},  // toward zero
      {0, 2, 1e300, 100, 200},  // a stored fraction out of all range stays at the anchor
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind * 10 + k.fraction);
    QVMonitor* m = newMonitor({f.conn(k.connection), k.kind, k.fraction, 0}, &f.canvas);
    int32_t x = 0, y = 0;
    m->WirePoint(x, y);
    EXPECT_EQ(x, k.x);
    EXPECT_EQ(y, k.y);
    delete m;
  }
}

TEST(QVMonitor, SetRecordMovesTheMonitorWithTheSameItem) {
  Fixture f;
  std::unique_ptr<QVMonitor> m(newMonitor({f.conn(0), 2, 0.0, 0}, &f.canvas));
  GrPointItem* item = m->Item();
  m->SetRecord({f.conn(0), 3, 0.0, 0});
  int32_t x = 0, y = 0;
  m->WirePoint(x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 260);
  EXPECT_EQ(m->Item(), item);
  EXPECT_EQ(m->Record().kind, 3u);
}

TEST(QVMonitor, DrawsLeaderAndItemAndFillsItsArea) {
  Fixture f;
  std::unique_ptr<QVMonitor> m(newMonitor({f.conn(0), 2, 0.0, 0}, &f.canvas));
  GdiDC* dc = f.canvas.Tools()->GetMemDC();
  GdiBrush white(false, 0xFFFFFF);
  dc->FillRect({0, 0, 800, 600}, &white);
  m->Draw(dc, false);
  int32_t ox = 0, oy = 0;
  m->ItemOrigin(ox, oy);
  // The leader runs up from the wire point (100, 200) to the item's bottom.
  EXPECT_NE(dc->GetPixel(100, 200 - 6), 0xFFFFFFu);
  EXPECT_EQ(dc->GetPixel(100 + 20, 200 - 6), 0xFFFFFFu);
  int painted = 0;
  for (int y = oy; y < oy + m->Item()->GetHeight(); ++y) {
    for (int x = ox; x < ox + m->Item()->GetWidth(); ++x) painted += dc->GetPixel(x, y) != 0xFFFFFF ? 1 : 0;
  }
  EXPECT_GT(painted, m->Item()->GetWidth() * m->Item()->GetHeight() / 3);

  dc->FillRect({0, 0, 800, 600}, &white);
  GdiBrush key(false, 0x000321);
  m->FillArea(dc, &key);
  EXPECT_EQ(dc->GetPixel(ox + m->Item()->GetWidth() / 2, oy + m->Item()->GetHeight() / 2), 0x000321u);
  EXPECT_EQ(dc->GetPixel(100, 200 - 2), 0xFFFFFFu);  // no leader in the pick area
}

TEST(QVMonitor, TypedValueIsCommittedToTheSourceBlock) {
  Fixture f;
  std::unique_ptr<QVMonitor> m(newMonitor({f.conn(0), 2, 0.0, 0}, &f.canvas));
  const int32_t index = m->SourceBlockIndex();
  EXPECT_TRUE(m->Char('5'));
  EXPECT_EQ(f.canvas.calls, std::vector<std::string>{"redraw"});
  f.canvas.calls.clear();
  EXPECT_TRUE(m->Char('\r'));
  EXPECT_EQ(f.canvas.calls, (std::vector<std::string>{"typed", "redraw", "redraw"}));
  ASSERT_EQ(f.canvas.writes.size(), 1u);
  EXPECT_EQ(f.canvas.writes[0], std::make_pair(index, 5.0f));
  ASSERT_EQ(f.controller.values.size(), 1u);
  EXPECT_EQ(f.controller.values[0].blockName, "AV1");
  EXPECT_EQ(f.controller.values[0].value, 5.0f);
  EXPECT_FALSE(m->SetValue(5.0f));
  EXPECT_TRUE(m->SetValue(6.0f));
  EXPECT_FALSE(m->Key(0x41));
  EXPECT_TRUE(m->Key(kVkUp));
  EXPECT_EQ(f.canvas.writes.size(), 2u);
}

TEST(QVMonitor, PointerOnTheBarIsRelativeToTheItem) {
  Fixture f;
  std::unique_ptr<QVMonitor> m(newMonitor({f.conn(0), 2, 0.0, 0}, &f.canvas));
  CountedPtr<GrItemFmt> fmt = f.conn(0).source.block->CreateItemFmt();
  Probe probe;
  std::unique_ptr<GrPointItem> twin(createGrItemQVBarGraph(f.canvas.Tools(), fmt.get(), 0, &probe));
  GdiPoint bar{-1, -1};
  for (int y = 0; y < twin->GetHeight() && bar.x < 0; ++y) {
    for (int x = 0; x < twin->GetWidth() && bar.x < 0; ++x) {
      if (twin->OnMouseDown(x, y, 0) && !probe.events.empty()) bar = {x, y};
    }
  }
  ASSERT_GE(bar.x, 0);
  int32_t ox = 0, oy = 0;
  m->ItemOrigin(ox, oy);
  EXPECT_FALSE(m->MouseDown(ox - 5, oy - 5, 0));
  EXPECT_TRUE(m->MouseDown(ox + bar.x, oy + bar.y, 0));
  m->MouseMove(ox + bar.x, oy + bar.y);
  m->MouseUp(ox + bar.x, oy + bar.y);
  twin->OnMouseUp(bar.x, bar.y);
  ASSERT_EQ(f.canvas.writes.size(), 1u);
  EXPECT_EQ(f.canvas.writes[0].second, twin->GetValue());
}

TEST(QVMonitor, CloseBoxRemovesTheStoredMonitor) {
  Fixture f;
  f.c->AddMonitor({f.conn(0), 2, 0.5, 0});
  ASSERT_EQ(f.stored().size(), 12u + 4 + 45);
  std::unique_ptr<QVMonitor> m(newMonitor(f.c->GetMonitors()[0], &f.canvas));
  CountedPtr<GrItemFmt> fmt = f.conn(0).source.block->CreateItemFmt();
  const GdiPoint box = findPoint(f.canvas, fmt.get(), false, kGrEvClose);
  ASSERT_GE(box.x, 0);
  int32_t ox = 0, oy = 0;
  m->ItemOrigin(ox, oy);
  EXPECT_TRUE(m->MouseDown(ox + box.x, oy + box.y, 0));
  m->MouseUp(ox + box.x, oy + box.y);
  EXPECT_EQ(f.canvas.calls, std::vector<std::string>{"closed"});
  EXPECT_TRUE(f.c->GetMonitors().empty());
  EXPECT_EQ(f.stored().size(), 12u + 4);
}

// The size boxes swap the item from inside the old item's own release; the
// old one must outlive that call (the address sanitizer sees it if not),
// and the canvas's redraw inside the event already draws the new one.
TEST(QVMonitor, SizeBoxesSwapTheItemAfterItsReleaseAndStoreTheChoice) {
  Fixture f;
  f.c->AddMonitor({f.conn(0), 2, 0.5, 0});
  std::unique_ptr<QVMonitor> m(newMonitor(f.c->GetMonitors()[0], &f.canvas));
  CountedPtr<GrItemFmt> fmt = f.conn(0).source.block->CreateItemFmt();
  std::vector<int> drawnKinds;
  f.canvas.onRedraw = [&] {
    m->Draw(f.canvas.Tools()->GetMemDC(), false);
    drawnKinds.push_back(m->Item()->GetKind());
  };
  struct Step {
    bool fromSmall;
    int event;
    int kindAfter;
    int smallAfter;
  } steps[] = {
      {false, kGrEvShowSmall, kGrKindQVBarGraphSmall, 1},
      {true, kGrEvShowFull, kGrKindQVBarGraph, 0},
      {false, kGrEvShowSmall, kGrKindQVBarGraphSmall, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.event);
    ASSERT_EQ(m->Item()->GetKind(), s.fromSmall ? kGrKindQVBarGraphSmall : kGrKindQVBarGraph);
    const GdiPoint box = findPoint(f.canvas, fmt.get(), s.fromSmall, s.event);
    ASSERT_GE(box.x, 0);
    int32_t ox = 0, oy = 0;
    m->ItemOrigin(ox, oy);
    drawnKinds.clear();
    EXPECT_TRUE(m->MouseDown(ox + box.x, oy + box.y, 0));
    m->MouseUp(ox + box.x, oy + box.y);
    EXPECT_EQ(m->Item()->GetKind(), s.kindAfter);
    EXPECT_EQ(drawnKinds, std::vector<int>{s.kindAfter});
    EXPECT_EQ(f.c->GetMonitors()[0].small, s.smallAfter);
    EXPECT_EQ(m->Record().small, s.smallAfter);
    EXPECT_EQ(f.storedSmall(), s.smallAfter);
  }
}

TEST(QVMonitor, EventsTheMonitorDoesNotKnow) {
  Fixture f;
  std::unique_ptr<QVMonitor> analog(newMonitor({f.conn(0), 2, 0.0, 0}, &f.canvas));
  std::unique_ptr<QVMonitor> digital(newMonitor({f.conn(1), 1, 0.0, 0}, &f.canvas));
  EXPECT_FALSE(analog->Notify(0, 3));
  EXPECT_FALSE(analog->Notify(0, 4));
  GrPointItem* led = digital->Item();
  EXPECT_FALSE(digital->Notify(0, kGrEvShowSmall));
  EXPECT_FALSE(digital->Notify(0, kGrEvShowFull));
  EXPECT_EQ(digital->Item(), led);
  EXPECT_TRUE(f.canvas.calls.empty());
  // Outside any input call the swap still keeps the old item alive until
  // the monitor goes.
  EXPECT_TRUE(analog->Notify(0, kGrEvShowSmall));
  EXPECT_EQ(analog->Item()->GetKind(), kGrKindQVBarGraphSmall);
}

TEST(QVMonitor, DigitalEnterTogglesTheSource) {
  Fixture f;
  std::unique_ptr<QVMonitor> m(newMonitor({f.conn(1), 1, 0.0, 0}, &f.canvas));
  m->SetValue(0.0f);
  EXPECT_TRUE(m->Char('\r'));
  ASSERT_EQ(f.canvas.writes.size(), 1u);
  EXPECT_EQ(f.canvas.writes[0], std::make_pair(m->SourceBlockIndex(), 1.0f));
}

}  // namespace

namespace {

// An item that reports a size-box release and then still writes to itself,
// as an item may after its owner's Notify returns.
struct SelfTouchingItem : GrPointItem {
  GrItemParent* owner;
  int releases = 0;
  explicit SelfTouchingItem(GrItemParent* o) : owner(o) {}
  int GetKind() override { return kGrKindQVBarGraph; }
  void SetTools(SizedDrawingTools*) override {}
  void Draw(GdiDC*, int, int, bool, bool) override {}
  void Erase(GdiDC*, int, int, GdiBrush*) override {}
  int GetWidth() override { return 10; }
  int GetHeight() override { return 10; }
  bool SetValue(float) override { return false; }
  float GetValue() override { return 0; }
  bool OnMouseDown(int, int, unsigned) override { return true; }
  void OnMouseUp(int, int) override {
    owner->Notify(0, kGrEvShowSmall);
    ++releases;
  }
};

struct SwappingMonitor : QVMonitor {
  SwappingMonitor(const MonitorRecord& r, MonitorCanvas* c) : QVMonitor(r, c, 8) {
    ReplaceItem(new SelfTouchingItem(this));
  }
  bool Notify(int, int event) override {
    if (event != kGrEvShowSmall) return false;
    ReplaceItem(new SelfTouchingItem(this));
    return true;
  }
};

TEST(QVMonitor, AReplacedItemOutlivesItsOwnCall) {
  Fixture f;
  SwappingMonitor m({f.conn(0), 2, 0.0, 0}, &f.canvas);
  for (int i = 0; i < 3; ++i) {
    GrPointItem* before = m.Item();
    int32_t x = 0, y = 0;
    m.ItemOrigin(x, y);
    EXPECT_TRUE(m.MouseDown(x + 1, y + 1, 0));
    m.MouseUp(x + 1, y + 1);
    EXPECT_NE(m.Item(), before);
    EXPECT_EQ(static_cast<SelfTouchingItem*>(m.Item())->releases, 0);
  }
}

}  // namespace
