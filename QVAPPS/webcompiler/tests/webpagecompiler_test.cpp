// The compiled texts of fixture pages: element numbers and value indexes,
// the lists the script runs on, the page-data lines and the drawing's size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "compiledpage.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "testing/webpagedata.h"

using webfixture::Page;
using webfixture::Point;

namespace {

// Compiles small pages built in place and compares the texts with exact pieces, so a change in
// spacing or line ends in the output shows up here. Most tests look at one rule each, such as
// numbering, limits, escaping or scaling. The last ones go further: page data is read back through
// the server's reader, and a stored fuzz seed is compared with what the writer produces now.
Point lampPoint() {
  Point p;
  p.block = "Pump";
  p.units = "";
  p.decimals = 0;
  p.high = 1.0f;
  return p;
}

// The text and the link take item numbers 0 and 2 but no value slot, so the bar is item 1 with
// slot 0 and the lamp item 3 with slot 1.
Page* mixedPage() {
  auto* page = new Page("Main", "Boiler room");
  page->text(1000000, 2000000, "Hello");
  page->bar(3000000, 4000000, Point{});
  page->link(5000000, 6000000, "Next page", "Second");
  page->led(7000000, 8000000, lampPoint());
  return page;
}

}  // namespace

TEST(WebPageCompiler, TextBarLinkLedNumbersTheItemsAndTheValues) {
  CompiledPage c(mixedPage());
  EXPECT_NE(c.svg.find("<![CDATA[Hello]]>"), std::string::npos);
  EXPECT_NE(c.svg.find("<g id='bar_1'"), std::string::npos);
  EXPECT_NE(c.svg.find("xlink:href='Second.htm' target='_top'"), std::string::npos);
  EXPECT_NE(c.svg.find("<g id='led_3'"), std::string::npos);
  EXPECT_EQ(scriptList(c.script, "Dyns"), "var Dyns = [\r\n  new BarItem('bar_1'),\r\n  new LEDItem('led_3')];");
  EXPECT_EQ(scriptList(c.script, "Values"), "var Values = [\r\n  AUTO_VALUE,\r\n  AUTO_VALUE];");
  EXPECT_EQ(c.pageData, "\"Plant\",\"line1\",3,\"Temp\"\r\n\"Plant\",\"line1\",3,\"Pump\"\r\n\r\n");
  EXPECT_EQ(scriptList(c.script, "GraphDyns"), "var GraphDyns = [];");
}

TEST(WebPageCompiler, DecimalsAreHeldToThreeInTheDrawingOnly) {
  auto* page = new Page("Main", "T");
  Point five;
  five.decimals = 5;
  page->bar(0, 0, five);
  page->graph(0, 0, 100, 50, 3600.0, {five});
  CompiledPage c(page);
  // The same point is written twice: its five decimals become 3 in the drawing and stay 5 in the
  // script's graph list.
  EXPECT_NE(c.svg.find("decimal_point='3'"), std::string::npos);
  EXPECT_NE(c.script.find("[\"Temp\",\"C\",5]"), std::string::npos);
}

TEST(WebPageCompiler, AGraphOfSevenPointsShowsFiveAndListsSeven) {
  auto* page = new Page("Main", "T", 1.5);
  std::vector<Point> seven(7);
  const char* names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6"};
  for (int i = 0; i < 7; ++i) seven[i].block = names[i];
  // Width 200000 gives 1200, times the scale 1.5 is 1800; height 100000 gives 900. The span 3600.9
  // loses its fraction and is written as 3600.
  page->graph(2000000, 4000000, 200000, 100000, 3600.9, seven);
  CompiledPage c(page);
  // Width and height: int(v * 1200 / 200000 * scale).
  EXPECT_EQ(scriptList(c.script, "GraphDyns"),
            "var GraphDyns = [\r\n  new GraphItem('graph_0',1800,900,[[\"P0\",\"C\",1],[\"P1\",\"C\",1],"
            "[\"P2\",\"C\",1],[\"P3\",\"C\",1],[\"P4\",\"C\",1]])];");
  // The page data lists all seven points although the chart shows five; the eighth line end below
  // is the empty closing line.
  EXPECT_EQ(occurrences(c.pageData, ",0,3600\r\n"), 7u);
  EXPECT_EQ(occurrences(c.pageData, "\r\n"), 8u);
  EXPECT_NE(c.pageData.find("\"Plant\",\"line1\",3,\"P6\",0,3600\r\n"), std::string::npos);
  // left = int(x / 200000 * scale) + 50, top likewise.
  EXPECT_NE(c.html.find("left:65px;top:80px' id='graph_0'>Loading Chart...</div></div>\r\n"), std::string::npos);
}

TEST(WebPageCompiler, QuotesInADescriptionBecomeReferences) {
  auto* page = new Page("Main", "T");
  Point p;
  p.description = "Boiler's \"main\" <b>pump</b>";
  page->numeric(0, 0, p);
  CompiledPage c(page);
  EXPECT_EQ(scriptList(c.script, "PointDes"),
            "var PointDes = [\r\n  \"<u>line1.3.Temp</u><br />Boiler&#39;s &#34;main&#34; &lt;b&gt;pump&lt;/b&gt;\"];");
}

TEST(WebPageCompiler, LongTextsAreNotCut) {
  auto* page = new Page("Main", "T");
  // Every quote grows to the five characters of its reference, so 1023 of them take 5115 in the
  // script and would overrun a buffer sized for the source text.
  const std::string quotes(1023, '\'');
  Point p;
  p.description = quotes.c_str();
  page->bar(0, 0, p);
  const std::string longText(255, 'x');
  page->text(0, 0, longText.c_str());
  CompiledPage c(page);
  EXPECT_EQ(occurrences(c.script, "&#39;"), 1023u);
  EXPECT_NE(c.svg.find("<![CDATA[" + longText + "]]>"), std::string::npos);
}

TEST(WebPageCompiler, TheScaleSizesTheDrawing) {
  const struct {
    double scale;
    const char* viewBox;
  } cases[] = {
      {2.0, "viewBox='0 0 307 251'"},
      {1.0, "viewBox='0 0 615 502'"},
      {0.5, "viewBox='0 0 1230 1004'"},
      // Not a positive finite number: taken as 1.
      {0.0, "viewBox='0 0 615 502'"},
      {-2.0, "viewBox='0 0 615 502'"},
      {std::numeric_limits<double>::quiet_NaN(), "viewBox='0 0 615 502'"},
      {std::numeric_limits<double>::infinity(), "viewBox='0 0 615 502'"},
  };
  // The view box shrinks as the scale grows: 615 by 502 at scale 1 becomes 307 by 251 at 2, with
  // the fraction dropped, and 1230 by 1004 at 0.5.
  for (const auto& k : cases) {
    CompiledPage c(new Page("Main", "T", k.scale));
    EXPECT_NE(c.svg.find(k.viewBox), std::string::npos) << k.scale;
  }
}

TEST(WebPageCompiler, APageWithoutPointsOrGraphsHasEmptyLists) {
  CompiledPage c(new Page("Main", "T"));
  for (const char* name : {"Values", "Dyns", "PointDes", "GraphDyns"}) {
    EXPECT_EQ(scriptList(c.script, name), std::string("var ") + name + " = [];");
  }
  // The closing empty line is written even when there are no points.
  EXPECT_EQ(c.pageData, "\r\n");
}

TEST(WebPageCompiler, EachPointItemCarriesItsAttributes) {
  auto* page = new Page("Main", "T");
  Point p;
  p.readOnly = 0;
  p.low = -20.0f;
  // 40.1 has no exact float value, so this checks that the limit is written in its short form and
  // not with the float's stray digits.
  p.high = 40.1f;
  p.units = "m3/h";
  page->bar(0, 0, p);
  page->numeric(0, 0, p);
  CompiledPage c(page);
  EXPECT_NE(c.svg.find("<g id='bar_0' readonly='0' units='m3/h' decimal_point='1' min_v='-20' max_v='40.1'"),
            std::string::npos);
  EXPECT_NE(c.svg.find("<g id='num_1' readonly='0' units='m3/h' decimal_point='1'"), std::string::npos);
  EXPECT_EQ(scriptList(c.script, "Dyns"), "var Dyns = [\r\n  new BarItem('bar_0'),\r\n  new NumItem('num_1')];");
}

TEST(WebPageCompiler, TheHtmlPiecesComeInOrderAndEndInCrLf) {
  auto* page = new Page("Main", "T");
  page->graph(0, 0, 10, 10, 60.0, {Point{}});
  page->graph(200000, 0, 10, 10, 60.0, {Point{}});
  CompiledPage c(page, "http://127.0.0.1:1/loader.js");
  const char* inOrder[] = {"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n",
                           "href='viewerstyle.css'>\r\n",
                           "<title>T</title>\r\n",
                           "<script type='text/javascript' src='http://127.0.0.1:1/loader.js'></script>\r\n",
                           "<script type='text/javascript' src='Main.js'></script>\r\n</head>\r\n",
                           "<body onload='init();'>\r\n",
                           "killsession();'>Logout</span>",
                           "<div class='Content'",
                           "id='graph_0'>",
                           "left:51px;top:50px' id='graph_1'>",
                           "<div id='errorbox'",
                           ">Initializing...</div>\r\n",
                           "<div id='pointdesbox'",
                           "<object id='svgfile' data='Main.svg' type='image/svg+xml' title='T'>\r\n",
                           "</object>\r\n",
                           "</div></div></body></html>\r\n"};
  // The search for a piece starts where the last one ended, so a piece in the wrong place is not
  // found. The second graph's left is 200000 / 200000 + 50 = 51.
  size_t at = 0;
  for (const char* piece : inOrder) {
    const size_t found = c.html.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + std::strlen(piece);
  }
  // The last piece must also be the end of the text, so nothing may follow it.
  EXPECT_EQ(at, c.html.size());
  // Without a loader address no chart library is loaded.
  CompiledPage bare(new Page("Main", "T"));
  // The one script left is the page's own.
  EXPECT_EQ(occurrences(bare.html, "<script"), 1u);
}

namespace {

// A graph placed at the 32-bit limit (a huge scale carries any position
// there) is placed there, not past it: the sum is made wider and held.
TEST(WebPageCompiler, AGraphAtTheLimitOfThePlacesStaysThere) {
  // Left is held at 2147483647, and adding the margin of 50 must not wrap it round. Top is held at
  // -2147483648, where the margin still fits and gives -2147483598.
  auto* page = new Page("Main", "T", 1e12);
  page->graph(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 10, 10, 60.0, {Point{}});
  CompiledPage c(page);
  EXPECT_NE(c.html.find("left:2147483647px;top:-2147483598px' id='graph_0'>"), std::string::npos) << c.html;
}

// Names holding quotes, backslashes, commas and line ends leave one line a
// point: quotes doubled, line ends escaped, a backslash written as it
// stands; the server's reading of the file gives them back whole.
TEST(WebPageCompiler, PageDataNamesAreEscapedAndReadBack) {
  Point odd;
  odd.controller = "Pl\"ant";
  odd.comm = "line\\1,\"2\"";
  odd.block = "Te\"mp\r\nX";
  Point graphed;
  graphed.block = "a\rb\nc\\";
  auto* page = new Page("Main", "T");
  page->bar(0, 0, odd);
  page->graph(0, 0, 10, 10, 90.0, {odd, graphed});
  CompiledPage c(page);
  // Three points and the closing empty line make four; a line end left raw inside a name would
  // raise the count.
  EXPECT_EQ(occurrences(c.pageData, "\r\n"), 4u) << c.pageData;
  EXPECT_NE(c.pageData.find("\"Pl\"\"ant\",\"line\\1,\"\"2\"\"\",3,\"Te\"\"mp\\r\\nX\"\r\n"), std::string::npos)
      << c.pageData;
  // The name ends in a backslash, which stands right before the closing quote and must not be
  // taken as escaping it.
  EXPECT_NE(c.pageData.find(",\"a\\rb\\nc\\\",0,90\r\n"), std::string::npos) << c.pageData;
  std::vector<PageDataLine> lines;
  ASSERT_TRUE(readPageDataFile(c.pageData, lines)) << c.pageData;
  ASSERT_EQ(lines.size(), 3u);
  for (const PageDataLine& l : lines) {
    // The three lines are the bar's point and then the graph's two, and only the graphed point
    // keeps the default controller.
    EXPECT_EQ(l.controller, l.point == graphed.block ? "Plant" : odd.controller);
    EXPECT_EQ(l.address, 3);
  }
  EXPECT_EQ(lines[0].comm, odd.comm);
  EXPECT_EQ(lines[0].point, odd.block);
  // A point outside a graph is read back with graph -1, since 0 is already the first graph.
  EXPECT_EQ(lines[0].graph, -1);
  EXPECT_EQ(lines[1].point, odd.block);
  EXPECT_EQ(lines[1].graph, 0);
  EXPECT_EQ(lines[1].span, 90);
  EXPECT_EQ(lines[2].point, graphed.block);
  EXPECT_EQ(lines[2].comm, "line1");
}

}  // namespace

namespace {

// The fuzz target's seed for the graph at the limit is the definition of
// the page above as the writer stores it (a top record around record 8000);
// QV_REWRITE_CORPUS=1 writes it again.
TEST(WebPageCompiler, TheSeedOfTheGraphAtTheLimitIsWhatTheWriterWrites) {
  webfixture::ViewerDef def;
  Page& page = def.add(new Page("Main", "T", 1e12));
  page.graph(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 10, 10, 60.0, {Point{}});
  CountedPtr<bStreamPlus> out(newbStreamPlusMem());
  {
    // The inner block ends the writer before the stream's bytes are read.
    pStreamWriter top(out.get(), 1, 1);
    writeViewerDef(top, def);
  }
  const std::string bytes(reinterpret_cast<const char*>(out->Data()), static_cast<size_t>(out->StreamSize()));
  const std::string path = std::string(QV_SOURCE_DIR) + "/fuzz/corpus/web_pages/graph_at_the_limit";
  const char* rewrite = std::getenv("QV_REWRITE_CORPUS");
  if (rewrite != nullptr && std::string(rewrite) == "1") {
    // The temporary stream closes at the end of the statement, so the read below gets the whole
    // file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A seed file that cannot be opened reads as empty and fails here. After a rewrite the
  // comparison is with the bytes just written.
  EXPECT_EQ(seed, bytes);
}

}  // namespace
