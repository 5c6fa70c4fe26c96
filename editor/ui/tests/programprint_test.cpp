// The printed program page: the status strip's share of the page, the
// scale that fits the program's width, the columns with their caps and
// plain channels, the title limit, and pages on an image and a PDF writer;
// with the shared canvas geometry it is laid out by.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/sizedtools.h"
#include "editor/tests/editor_helpers.h"
#include "editor/ui/blkdrawingtools.h"
#include "editor/ui/programprint.h"
#include "editor/ui/progeometry.h"
#include "platform/gdi/gdidc.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/clock.h"

namespace {

// 2026-03-05 14:30:00 UTC.
struct FixedClock : Clock {
  // Counts steps of 100 ns from 1601: 11644473600 seconds lead up to 1970, and 1772721000 more
  // reach the date above.
  uint64_t UtcNow() override { return (11644473600ULL + 1772721000ULL) * 10000000ULL; }
  // Local time equals UTC, so printed times do not depend on the time zone of the machine.
  uint64_t LocalNow() override { return UtcNow(); }
  int64_t MonotonicMs() override { return 0; }
};

// Installs the fixed clock for the length of a scope. The destructor takes it out before the
// member dies, so the global pointer does not outlive the clock it points to.
struct ScopedClock {
  FixedClock clock;
  ScopedClock() { setClock(&clock); }
  ~ScopedClock() { setClock(nullptr); }
};

struct NamedMainForm : ScopedMainForm {
  char* getProjectName(char* buffer, int size) override {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", "Boiler plant");
    return buffer;
  }
};

// Glyphs 40 x 30 pixels whatever the scale, caps 6 high.
struct PrintGlyphs : GrBlkTools {
  // Drawing calls are recorded and not carried out, so tests can compare exact positions, types
  // and channels. Types 46 and 47 are the caps above inputs and outputs.
  struct Put {
    int type, x, y;
  };
  struct Text {
    int type;
    std::string name;
    int channel;
  };
  std::vector<Put> blocks;
  std::vector<Text> texts;
  int GetBlkWidth(int) override { return 40; }
  int GetCellWidth() override { return 8; }
  int GetBlkHeight(int type) override { return type == 46 || type == 47 ? 6 : 30; }
  int GetCellHeight() override { return 10; }
  void DrawBlk(GdiDC*, int x, int y, int type, int) override { blocks.push_back({type, x, y}); }
  void DrawBlkText(GdiDC*, int, int, int type, const char* text, int channel) override {
    texts.push_back({type, text, channel});
  }
  int count(int type) const {
    int n = 0;
    for (const Put& p : blocks) n += p.type == type ? 1 : 0;
    return n;
  }
};

// Inputs in rows 0, 1, 2 and 5 feeding f(x) and PID blocks, an output fed
// by the PID, a stub from the last input.
struct Program {
  // Declared before the contents made from it, so the contents are destroyed first.
  CountedPtr<DeviceDef> d = makeDevice();
  std::unique_ptr<ProqvContents> c;
  // PID1 is the right-most block as long as this x is beyond AV1's 35000; AV1 at y 30000 is the
  // lowest. Tests that need another page width change only this value.
  explicit Program(int32_t rightMostX = 60000) {
    addInput(d.get(), "AI1", 1, 0);
    addInput(d.get(), "AI2", 2, 1);
    addInput(d.get(), "AI3", 3, 2);
    addInput(d.get(), "AI4", 4, 5);
    FncBlkDef* fx = addFx(d.get(), "FX1", "AI1+AI2*2");
    fx->canvasX = 20000;
    fx->canvasY = 6000;
    FncBlkDef* pid = addPid(d.get(), "PID1", "FX1");
    pid->canvasX = rightMostX;
    pid->canvasY = 14000;
    addLogic(d.get(), BT_AV, "AV1", 35000, 30000);
    addOutput(d.get(), "AO1", 1, "PID1");
    // The contents are made after all blocks are in the device. A test that adds a block later
    // makes them anew.
    c.reset(makeProqvContents(d.get(), nullptr));
    c->SetPageWidth(100000);
  }
};

// An image with a device context on it. The context is declared last and so goes before the image
// it draws on.
struct Page {
  QImage image;
  std::unique_ptr<GdiDC> dc;
  Page(int w, int h) : image(w, h, QImage::Format_RGB32) {
    platform::ui::ensureApplication();
    image.fill(Qt::white);
    dc.reset(GdiDC::onDevice(&image));
  }
  // Ends drawing on the image; tests call it before they read pixels.
  void finish() { dc.reset(); }
  bool painted(int x, int y) const { return image.pixel(x, y) != qRgb(255, 255, 255); }
};

// The strip takes a fiftieth of the page height, 1000 / 50 = 20 pixels, and the program gets the
// 980 above it.
TEST(ProgramPrint, AThousandPixelPageGetsATwentyPixelStrip) {
  ScopedClock clock;
  Program p;
  Page page(800, 1000);
  ProgramPrintContext ctx(page.dc.get(), GdiRect{0, 0, 800, 1000}, "Boiler", p.c.get());
  ASSERT_TRUE(ctx.IsReady());
  EXPECT_EQ(ctx.StripRect(), (GdiRect{0, 980, 800, 1000}));
  EXPECT_EQ(ctx.PageRect(), (GdiRect{0, 0, 800, 980}));
  EXPECT_EQ(ctx.ImageWidth(), 800);
  EXPECT_GE(ctx.ImageHeight(), 980);
  ctx.Draw();
  page.finish();
  // The strip's frame is 2 pixels of black along its top, inset by the I/O
  // column width at both ends; the cells split it in three.
  int top = 0;
  // Looks a few rows to either side of the strip's top at 980 and counts the black ones, so the
  // line's thickness is tested and not its exact row.
  for (int y = 977; y <= 984; ++y) top += page.image.pixel(400, y) == qRgb(0, 0, 0) ? 1 : 0;
  EXPECT_EQ(top, 2);
  EXPECT_FALSE(page.painted(2, 990));
  int dark = 0;
  for (int x = 0; x < 800; ++x) dark += page.image.pixel(x, 990) == qRgb(0, 0, 0) ? 1 : 0;
  EXPECT_GE(dark, 4 * 2);  // four upright lines of the frame and the cells, at least
}

TEST(ProgramPrint, ScaleFitsTheStoredWidthOrShrinksToTheRightMostBlock) {
  struct Case {
    int32_t x;
    int64_t width;
  } cases[] = {
      {60000, 100000},                  // inside the stored page width
      {200000, 200000 + 6400 + 4800},  // beyond it: the page widens
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    Program p(k.x);
    // The stored width wins while the right-most block, its own 6400 units and the 4800 of the
    // output column fit inside. At x 200000 the page becomes 211200 units wide.
    EXPECT_EQ(canvasPageWidth(programExtents(p.c.get())), k.width);
    Page page(800, 1000);
    ProgramPrintContext ctx(page.dc.get(), GdiRect{0, 0, 800, 1000}, "", p.c.get());
    ASSERT_TRUE(ctx.IsReady());
    // The factor 800 cancels on a page of 800 pixels, leaving width / 100000: 1.0 for the first
    // case and 2.112 for the second. A larger scale shrinks the drawing, to a unit of 800 / 2.112
    // = 378.
    EXPECT_DOUBLE_EQ(ctx.Scale(), k.width * 800.0 / (100000.0 * 800));
    EXPECT_EQ(ctx.Tools()->GetUnit(), static_cast<int>(800 / ctx.Scale()));
    // The right-most block and a column's room after it fit the page.
    EXPECT_LE(ctx.Tools()->ToScreenX(k.x + 6400 + 4800), 800 + 1);
  }
}

TEST(ProgramPrint, ColumnsWithCapsAndPlainChannels) {
  Program p;
  CountedPtr<PrintGlyphs> glyphs(new PrintGlyphs);
  Page page(800, 1000);
  // The page rectangle starts at (10, 20) and not at the origin, so a position that misses the
  // offset fails below. The test keeps its own reference to the glyphs to read the records
  // afterwards.
  ProgramPrintContext ctx(page.dc.get(), GdiRect{10, 20, 810, 1020}, "", p.c.get(), CountedPtr<GrBlkTools>(glyphs));
  ASSERT_TRUE(ctx.IsReady());
  ctx.Draw();
  page.finish();
  EXPECT_EQ(glyphs->count(46), 2);  // above rows 0 and 5
  EXPECT_EQ(glyphs->count(47), 1);
  const int rowTop = ctx.Tools()->ToScreenX(4000);
  std::vector<int> capYs;
  for (const auto& b : glyphs->blocks) {
    if (b.type == 46) capYs.push_back(b.y);
  }
  // A cap's y is the page top plus the row's top, less the cap's 6 pixels. Row 5 lies 5 * 30 = 150
  // pixels below row 0.
  EXPECT_EQ(capYs, (std::vector<int>{20 + rowTop - 6, 20 + rowTop + 5 * 30 - 6}));
  int inputs = 0;
  for (const auto& t : glyphs->texts) {
    if (t.name.rfind("AI", 0) == 0) {
      ++inputs;
      // The digit in the name is the block's own channel, so AI3 must print 3 with no base added
      // for the device type.
      EXPECT_EQ(t.channel, t.name[2] - '0');
    }
  }
  EXPECT_EQ(inputs, 4);
  // The input column and its caps stand at one x on the page.
  for (const auto& b : glyphs->blocks) {
    if (b.type == 46 || b.type == BT_AI) {
      // The column is 40 wide and its blocks are set 150 units past its right end, less their own
      // 40 pixels. That leaves the page's left edge plus the 150 units.
      EXPECT_EQ(b.x, 10 + 40 + ctx.Tools()->ToPixelsX(150) - 40);
    }
  }
}

TEST(ProgramPrint, TitleCutTo255AndNothingWithoutRoom) {
  Program p;
  Page page(100, 100);
  const std::string longTitle(300, 'T');
  ProgramPrintContext ctx(page.dc.get(), GdiRect{0, 0, 100, 100}, longTitle.c_str(), p.c.get());
  // A title of 300 characters keeps its first 255, and a null title reads as an empty one.
  EXPECT_EQ(std::string(ctx.Title()), longTitle.substr(0, 255));
  ProgramPrintContext none(page.dc.get(), GdiRect{0, 0, 100, 100}, nullptr, p.c.get());
  EXPECT_STREQ(none.Title(), "");
  // A rectangle with equal left and right has no room, and missing contents or a missing device
  // also make the call return false.
  EXPECT_FALSE(printProgramPage(page.dc.get(), 50, 0, 50, 100, "x", p.c.get()));
  EXPECT_FALSE(printProgramPage(page.dc.get(), 0, 0, 100, 100, "x", nullptr));
  EXPECT_FALSE(printProgramPage(nullptr, 0, 0, 100, 100, "x", p.c.get()));
}

// The tools' own image is never drawn on: it stays one row however tall
// the program is, and the page is laid out at its full height all the same.
TEST(ProgramPrint, TallProgramKeepsTheToolsImageSmall) {
  Program p;
  // At 400 pixels per 100000 units, 40006400 units come to about 160025 rows, some 64 million
  // pixels. An image of that size is what the tools must not allocate.
  addLogic(p.d.get(), BT_AV, "AVLOW", 10000, 40000000);
  p.c.reset(makeProqvContents(p.d.get(), nullptr));
  p.c->SetPageWidth(100000);
  Page page(400, 500);
  ProgramPrintContext ctx(page.dc.get(), GdiRect{0, 0, 400, 500}, "", p.c.get());
  ASSERT_TRUE(ctx.IsReady());
  // Multiplied as 64 bit numbers, so that a still taller program could not overflow the
  // comparison.
  EXPECT_GT(static_cast<int64_t>(ctx.ImageHeight()) * 400, 32LL * 1024 * 1024);
  EXPECT_EQ(ctx.Tools()->GetHeight(), 1);
  EXPECT_EQ(ctx.Tools()->GetWidth(), 400);
}

TEST(ProgramPrint, PagesOnAnImageAndAPdfWriter) {
  ScopedClock clock;
  NamedMainForm mainForm;
  Program p;
  Page page(1200, 1600);
  ASSERT_TRUE(printProgramPage(page.dc.get(), 0, 0, 1200, 1600, "Dev: boiler house program", p.c.get()));
  page.finish();
  int painted = 0;
  // Stops at 1600 - 1600 / 50 = 1568, above the status strip, so the strip alone cannot satisfy
  // the count. Every fourth pixel each way is enough to find the drawing.
  for (int y = 0; y < 1568; y += 4) {
    for (int x = 0; x < 1200; x += 4) painted += page.painted(x, y) ? 1 : 0;
  }
  EXPECT_GT(painted, 200);
  const std::filesystem::path png = std::filesystem::current_path() / "program_printout.png";
  ASSERT_TRUE(page.image.save(QString::fromStdString(png.string())));
  std::printf("picture: %s\n", png.string().c_str());

  const std::filesystem::path pdf = std::filesystem::current_path() / "program_printout.pdf";
  {
    QPdfWriter writer(QString::fromStdString(pdf.string()));
    writer.setResolution(300);
    QPainter painter(&writer);
    // Declared after the painter and the writer, so it is destroyed before them. The document is
    // complete when all three are gone, which is why its size is read after this block.
    std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, writer.width(), writer.height()));
    EXPECT_TRUE(printProgramPage(dc.get(), 0, 0, writer.width(), writer.height(), "Dev: boiler house program",
                                 p.c.get()));
  }
  std::printf("picture: %s\n", pdf.string().c_str());
  EXPECT_GT(QFileInfo(QString::fromStdString(pdf.string())).size(), 2000);
}

TEST(ProgramGeometry, PageExtentsAndFitScale) {
  Program p;
  const CanvasExtents e = programExtents(p.c.get());
  EXPECT_EQ(canvasPageWidth(e), 100000);
  // The lowest block stands at y 30000. Print adds a margin of 6400 below it, the canvas its
  // default of 9600.
  EXPECT_EQ(canvasPageHeight(e, kPrintBottomMargin), 30000 + 6400);
  EXPECT_EQ(canvasPageHeight(e), 30000 + 9600);
  // Under 100000 units the fit scale does not fall to 0.
  EXPECT_DOUBLE_EQ(fitScale(50000, 800), 0.5);
  EXPECT_DOUBLE_EQ(fitScale(100000, 800), 1.0);
  EXPECT_EQ(fitScale(100000, 0), 0.0);
  EXPECT_EQ(fitScale(0, 800), 0.0);
  EXPECT_EQ(blockColumnWidth(BT_AI), 4800);
  EXPECT_EQ(blockColumnWidth(BT_AO), 4800);
  EXPECT_EQ(blockColumnWidth(BT_PID), 6400);
  EXPECT_EQ(blockColumnWidth(5), 6400);
}

TEST(ProgramGeometry, RowsCapsAndChannels) {
  // No Page is made in this test, so it starts the application itself before creating tools.
  platform::ui::ensureApplication();
  std::unique_ptr<SizedDrawingTools> tools(createSizedDrawingToolsScaled(nullptr, 800, 600, 1.0));
  CountedPtr<PrintGlyphs> glyphs(new PrintGlyphs);
  std::unique_ptr<BlkDrawingTools> blk(newBlkDrawingToolsWith(tools.get(), CountedPtr<GrBlkTools>(glyphs)));
  const int top = tools->ToScreenX(4000);
  EXPECT_EQ(rowY(tools.get(), blk.get(), 0), top);
  EXPECT_EQ(rowY(tools.get(), blk.get(), 3), top + 90);
  // Rows are 30 pixels apart and a y goes to the nearest one: 14 below the top of row 3 is still
  // row 3, while 15 is half way and counts as row 4.
  EXPECT_EQ(rowFromY(tools.get(), blk.get(), top + 90 + 14), 3);
  EXPECT_EQ(rowFromY(tools.get(), blk.get(), top + 90 + 15), 4);
  EXPECT_EQ(inputColumnX(tools.get(), blk.get(), 40), 40 + tools->ToPixelsX(150) - 40);

  IoRowMarks rows;
  for (int r : {0, 1, 2, 5, 99, 100, -3}) rows.Mark(r);
  struct Case {
    int64_t row;
    bool cap;
  } caps[] = {{0, true}, {1, false}, {2, false}, {5, true}, {99, true}, {100, false},
              {101, true}, {-3, true}, {-2, true}, {200, true}};
  // Row 99 is the last that can be marked, and the marks for 100 and -3 are dropped. So 100 needs
  // no cap, 101 does, and -2 does although -3 was passed to Mark.
  for (const Case& k : caps) EXPECT_EQ(rows.NeedsCap(k.row), k.cap) << k.row;
  EXPECT_FALSE(rows.IsMarked(100));

  EXPECT_EQ(canvasChannel(5, 19), 1000017);
  EXPECT_EQ(canvasChannel(5, 20), 100016);
  EXPECT_EQ(canvasChannel(5, 22), 100016);
  EXPECT_EQ(canvasChannel(5, 21), 5);

  struct End {
    int32_t side;
    double f;
    WireEnd e;
  } ends[] = {{1, 0.5, {1, 100, 215}}, {2, 0.5, {2, 140, 215}}, {4, 0.25, {4, 110, 230}},
              {8, 0.75, {8, 130, 200}}, {3, 0.5, {3, 100, 200}}, {1, 1e300, {1, 100, 200}}};
  // With a 40 x 30 block at (100, 200), sides 1 and 2 are left and right, where the fraction runs
  // down the height: 200 + 0.5 * 30 = 215. Sides 4 and 8 are bottom and top, where it runs along
  // the width: 100 + 0.25 * 40 = 110. Side 3 is none of these and gives the block's corner, and a
  // fraction of 1e300 must not overflow the conversion to int but count as 0.
  for (const End& k : ends) {
    const WireEnd e = blockEndPoint(blk.get(), GdiPoint{100, 200}, 5, k.side, k.f);
    EXPECT_EQ(e.side, k.e.side);
    EXPECT_EQ(e.x, k.e.x) << k.side;
    EXPECT_EQ(e.y, k.e.y) << k.side;
  }
}

}  // namespace
