// Compiled pages in headless Chromium against the site peer: values shown
// (and in the screenshot), every request signed with the next transaction
// number, the error paths of the value polling, a write from an LED lamp,
// the description box, history rows reaching the chart and the logout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "QVAPPS/webcompiler/webpagecompiler.h"
#include "testing/devtools/browserpage.h"
#include "testing/webpages/webfixturepages.h"
#include "testing/webviewersite.h"

using webfixture::Page;
using webfixture::Point;

namespace {

// Compiles fixture pages in memory, has a local site serve them to a browser, and judges the
// generated script by what it then does. A test that needs values sets the site's canned replies
// before open(), because the page asks for values as soon as it is signed in. Results are read
// from two sides: script expressions evaluated in the page, and the requests the site recorded.
// Page and site work on their own time, so a check that depends on a reply or a request first
// waits for it, for at most kDeadlineMs.
constexpr int kDeadlineMs = 15000;

// Page positions in drawing units, kept by the definitions in thousandths.
constexpr int32_t at(int units) { return units * 200000; }

// The order of the calls fixes the names the tests use. Items are numbered together, texts and
// links included, so Supply is bar_1, Pump led_3, Flow num_4, Level bar_5 and Over bar_6. Value
// slots count the points alone: Supply 0, Pump 1, Flow 2, Level 3, Over 4. Graphs have their own
// count, graph_0 and graph_1. An item put in between shifts the expectations after it.
Page* plantPage() {
  auto* page = new Page("Main", "Boiler room");
  page->text(at(20), at(20), "Boiler room");
  Point supply;
  supply.block = "Supply";
  page->bar(at(20), at(40), supply);
  page->link(at(300), at(40), "Second page", "Second");
  Point pump;
  pump.block = "Pump";
  // The click test needs a lamp that may be written.
  pump.readOnly = 0;
  page->led(at(300), at(70), pump);
  Point flow;
  flow.block = "Flow";
  flow.units = "l/s";
  flow.decimals = 2;
  flow.description = "Flow's \"rate\"";
  page->numeric(at(300), at(100), flow);
  Point level;
  level.block = "Level";
  // An empty range: the bar's share cannot be worked out by dividing by high minus low, which is 0
  // here.
  level.low = level.high = 50.0f;
  page->bar(at(110), at(40), level);
  Point over;
  over.block = "Over";
  // A range across zero, and the reply's 30 lies above it, so the bar has to stop at its top.
  over.low = -10.0f;
  over.high = 10.0f;
  page->bar(at(200), at(40), over);
  Point a;
  a.block = "TempA";
  a.units = " C";
  Point b;
  b.block = "TempB";
  b.units = "%";
  b.decimals = 0;
  // 400 x 150 pixels: width * 1200 / 200000.
  page->graph(at(20), at(300), 66667, 25000, 3600.0, {a, b});
  page->graph(at(20), at(470), 66667, 25000, 3600.0, {a});
  return page;
}

// The map goes from file name to content, as the site serves it. The bytes are copied into strings
// because the definition and the compiler both end with this function.
std::map<std::string, std::string> compiledFiles(Page* page, const std::string& chartLoader) {
  webfixture::ViewerDef def;
  def.add(page);
  WebPageCompilerOptions options;
  options.chartLoaderAddress = chartLoader;
  std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def, options));
  auto text = [](Blob* b) { return std::string(reinterpret_cast<const char*>(b->Data()), size_t(b->Size())); };
  std::map<std::string, std::string> files;
  files[c->StyleFileName(0)] = text(c->WriteStyle());
  files[c->HtmlFileName(0)] = text(c->WriteHtml(0));
  files[c->ScriptFileName(0)] = text(c->WriteScript(0));
  files[c->SvgFileName(0)] = text(c->WriteSvg(0));
  files[c->PageDataFileName(0)] = text(c->WritePageData(0));
  return files;
}

// The site of one compiled page; the chart loader is the site's stand-in.
struct Site {
  // The loader address has no host, so the browser fetches it from the site itself; a loader
  // elsewhere would fail the check in TearDown.
  explicit Site(Page* page) : site(std::make_unique<WebViewerSite>(compiledFiles(page, "/charts/loader.js"))) {}
  std::unique_ptr<WebViewerSite> site;
};

// Gives a test its own browser page and the helpers to drive it. Helpers that return a value use
// EXPECT, as ASSERT can stand only in functions returning void; after a failure they return an
// empty string or 0 and the test runs on.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running, so no test works on a page that did
    // not open.
    ASSERT_TRUE(page.open(1000, 720, &error)) << error;
  }
  void TearDown() override {
    // No request of the page left the loopback address.
    for (const std::string& url : page.requests()) {
      // rfind with position 0 matches only at the start of the address. The about: and data:
      // addresses are let through because they need no network.
      EXPECT_TRUE(url.rfind("http://127.0.0.1:", 0) == 0 || url.rfind("about:", 0) == 0 ||
                  url.rfind("data:", 0) == 0)
          << url;
    }
  }

  void go(const std::string& url) {
    std::string error;
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(page.go(url, &error)) << error;
  }
  // Signs in and waits for the page's first value request.
  void open(WebViewerSite& site) {
    go(site.base() + "Login?home=Main");
    // The request has been seen, but its reply may not be drawn yet, so callers still wait for
    // what they want to check.
    EXPECT_TRUE(page.spin([&] { return !site.seen("QVPointData").empty(); }, kDeadlineMs));
  }
  void waitUntil(const std::string& condition, int deadlineMs = kDeadlineMs) {
    std::string error;
    EXPECT_TRUE(page.waitUntil(condition, deadlineMs, &error)) << error;
  }
  std::string text(const std::string& expression) {
    std::string v, error;
    EXPECT_TRUE(page.eval(expression, &v, &error)) << error;
    return v;
  }
  double number(const std::string& expression) {
    double v = 0.0;
    std::string error;
    EXPECT_TRUE(page.evalNumber(expression, &v, &error)) << error;
    return v;
  }
  // Clicks the middle of an element of the drawing with the mouse.
  void clickInDrawing(const std::string& element) {
    // The drawing is a document of its own inside the object element, so an element's rectangle
    // counts from the object's corner and the object's offset must be added. With the object at 50
    // and an element at 100, 20 wide, the click goes to 50 + 100 + 10 = 160. The function is left
    // open here; the two uses below close it.
    const std::string box = "(function () { var o = document.getElementById('svgfile').getBoundingClientRect();"
                            "var r = " + element + ".getBoundingClientRect();";
    const double x = number(box + "return o.left + r.left + r.width / 2; })()");
    const double y = number(box + "return o.top + r.top + r.height / 2; })()");
    std::string error;
    ASSERT_TRUE(page.click(x, y, &error)) << error;
  }
  std::string screenshot(const std::string& name) {
    const std::string path = std::string(QV_DIALOG_PNG_DIR) + "/webcompiler/" + name + ".png";
    std::string error;
    EXPECT_TRUE(page.screenshot(path, &error)) << error;
    std::printf("screenshot: %s\n", path.c_str());
    return path;
  }

  BrowserPage page;
};

const char kDrawing[] = "document.getElementById('svgfile').contentDocument";

// Children are picked by position, so the indexes in the tests follow the order in which the
// compiler writes a group's parts.
std::string item(const std::string& id, int child) {
  return std::string(kDrawing) + ".getElementById('" + id + "').children[" + std::to_string(child) + "]";
}

}  // namespace

TEST_F(BrowserTest, ThePageShowsItsValuesWritesAndSignsEveryRequest) {
  Site s(plantPage());
  WebViewerSite& site = *s.site;
  // One number for each value slot, in slot order: Supply, Pump, Flow, Level, Over.
  site.setPointReply({200, "[42.5, 1, 7.256, 60, 30]"});
  site.setHistReply([](int graph) {
    // A row is the time and then one value per point, so graph 0 with two points gets three
    // columns and graph 1 gets two.
    return WebViewerSite::Canned{200, graph == 0 ? "[\"2026-12-15T08:00:00\",20.5,30],\n[\"2026-12-15T08:10:00\",21,31]"
                                                 : "[\"2026-12-15T08:00:00\",19.25]"};
  });
  open(site);
  // One reply carries all five values, so the checks below do not wait for their own items.
  waitUntil(item("bar_1", 8) + ".textContent == '42.5'");
  EXPECT_EQ(text(item("led_3", 2) + ".getAttribute('fill')"), "#00e600");
  EXPECT_EQ(text(item("num_4", 5) + ".firstElementChild.textContent"), "7.26l/s");
  // Bars: a share of their own range, held to the bar; no range is empty.
  EXPECT_NEAR(number(item("bar_1", 9) + ".height.baseVal.value"), 56 * 0.425, 0.01);
  // Level has 60 in the range 50 to 50 and shows no bar; Over has 30 in -10 to 10 and shows the
  // full 56.
  EXPECT_EQ(number(item("bar_5", 9) + ".height.baseVal.value"), 0.0);
  EXPECT_EQ(number(item("bar_6", 9) + ".height.baseVal.value"), 56.0);
  EXPECT_EQ(text(item("bar_6", 6) + ".textContent"), "10");
  EXPECT_EQ(text(item("bar_6", 7) + ".textContent"), "-10");
  EXPECT_EQ(text("document.getElementById('errorbox').textContent"), "");

  // History rows reach the chart with the points' names, units and decimals.
  waitUntil("window.stubCharts && stubCharts.graph_0 && stubCharts.graph_1");
  EXPECT_EQ(number("stubCharts.graph_0.rows.length"), 2);
  EXPECT_EQ(number("stubCharts.graph_0.rows[1][2]"), 31.0);
  EXPECT_EQ(text("stubCharts.graph_0.rows[0][0] instanceof Date"), "true");
  EXPECT_EQ(text("JSON.stringify(stubCharts.graph_0.columns)"), "[[\"datetime\",\"Day\"],[\"number\",\"TempA\"],"
                                                                "[\"number\",\"TempB\"]]");
  // The keys are column numbers. Column 0 is the time and has no format, so the points begin at 1.
  EXPECT_EQ(text("JSON.stringify(stubCharts.graph_0.formats)"),
            "{\"1\":{\"suffix\":\" C\",\"fractionDigits\":1},\"2\":{\"suffix\":\"%\",\"fractionDigits\":0}}");
  EXPECT_EQ(number("stubCharts.graph_1.rows[0][1]"), 19.25);
  EXPECT_EQ(number("stubCharts.graph_0.options.width"), 400);

  // The screenshot holds the values: the lit lamp and the blue bars.
  const std::string shot = screenshot("main_page");
  EXPECT_GT(pixelsOfColour(shot, 0x00e600), 50);
  EXPECT_GT(pixelsOfColour(shot, 0x3b3a91), 50);

  // A click on the lamp writes 0; one on a name shows the description.
  clickInDrawing(item("led_3", 2));
  ASSERT_TRUE(site.waitFor("QVSetData", 1, std::chrono::milliseconds(kDeadlineMs)));
  // The 1 is Pump's value slot, not its item number 3.
  EXPECT_EQ(site.seen("QVSetData")[0].signedText, "QVSetData?Main,1,0");
  EXPECT_EQ(text(item("led_3", 2) + ".getAttribute('fill')"), "#004300");
  clickInDrawing(item("num_4", 6));
  waitUntil("document.getElementById('pointdesbox').style.display == 'block'");
  // The name and the description run together because textContent leaves out the line break
  // between them.
  EXPECT_EQ(text("document.getElementById('pointdesbox').textContent"), "line1.3.FlowFlow's \"rate\"");
  screenshot("main_page_description");

  // The script's SHA-256 is OpenSSL's.
  for (const std::string& t : {std::string(), std::string("abc"), std::string(55, 'x'), std::string(64, 'y'),
                               std::string("\xc3\xa9\xe2\x82\xac")}) {
    std::ostringstream codes;
    for (unsigned char c : t) codes << (codes.tellp() > 0 ? "," : "") << unsigned(c);
    EXPECT_EQ(text("SHA256(new TextDecoder().decode(new Uint8Array([" + codes.str() + "])))"),
              WebViewerSite::sha256(t));
  }

  // Logout: signed with the next number, the secret forgotten, back to Login.
  EXPECT_EQ(text("document.querySelector('span[onclick]').click(), true"), "true");
  waitUntil("location.pathname == '/Login'");
  EXPECT_EQ(text("sessionStorage.getItem('userttt')"), "");
  const auto logout = site.seen("Logout");
  ASSERT_EQ(logout.size(), 1u);
  EXPECT_EQ(logout[0].conIx, "7");

  // Every signed request proves a number of its own, and the numbers run on
  // one by one from the first the site handed out.
  std::vector<long> numbers;
  for (const auto& r : site.seen()) {
    if (r.kind != "QVPointData" && r.kind != "QVSetData" && r.kind != "QVHistData") continue;
    EXPECT_NE(r.tx, -1) << r.target;
    EXPECT_EQ(r.conIx, "7") << r.target;
    numbers.push_back(r.tx);
  }
  // Requests may reach the site in another order than they were numbered. If the first number is N
  // and five requests were signed, they must be N to N + 4, and Logout N + 5.
  std::sort(numbers.begin(), numbers.end());
  ASSERT_GE(numbers.size(), 4u);
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], site.session().txId + long(i));
  EXPECT_EQ(logout[0].tx, site.session().txId + long(numbers.size()));
}

TEST_F(BrowserTest, TheValueRepliesErrorPaths) {
  const struct {
    const char* name;
    int status;
    const char* body;
    const char* condition;
  } cases[] = {
      {"connection", 200, "ERROR:CONNECTION lost", "location.pathname == '/Login'"},
      {"not_json", 200, "{[nonsense", "document.getElementById('errorbox').textContent == 'ERROR:Bad JSON Object'"},
      {"status_500", 500, "oops",
       "document.getElementById('errorbox').textContent == 'ERROR: AJAX Status:500' && polling === false"},
      {"error_text", 200, "ERROR:NO DEVICE",
       "document.getElementById('errorbox').textContent == 'ERROR:NO DEVICE' && Values[0] == AUTO_VALUE"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto* page = new Page("Main", "T");
    Point p;
    page->led(at(20), at(20), p);
    Site s(page);
    s.site->setPointReply({k.status, k.body});
    open(*s.site);
    waitUntil(k.condition);
    // No second value request has followed by the time the error shows.
    EXPECT_EQ(s.site->seen("QVPointData").size(), 1u);
  }
}

TEST_F(BrowserTest, TheHistoryRepliesErrorPaths) {
  const struct {
    const char* name;
    const char* body;
    const char* condition;
  } cases[] = {
      {"not_json", "[1,2],,", "document.getElementById('errorbox').textContent == 'ERROR:Bad JSON-History Object'"},
      {"error_text", "ERROR:NO HISTORY",
       "document.getElementById('errorbox').textContent == 'ERROR:NO HISTORY' && histOn === false"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto* page = new Page("Main", "T");
    page->graph(at(20), at(20), 66667, 25000, 3600.0, {Point{}});
    Site s(page);
    // The value reply never comes, so only history writes the error box.
    s.site->setPointReply({200, "", true});
    s.site->setHistReply([&](int) { return WebViewerSite::Canned{200, k.body}; });
    open(*s.site);
    waitUntil(k.condition);
    const auto hist = s.site->seen("QVHistData");
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(hist[0].signedText, "QVHistData?Main,0");
    EXPECT_NE(hist[0].tx, -1);
  }
}

TEST_F(BrowserTest, AClickOnAWritableValueAsksForTheNewValue) {
  auto* p = new Page("Main", "T");
  Point lamp;
  p->led(at(20), at(20), lamp);
  Point setpoint;
  setpoint.block = "Setpoint";
  setpoint.readOnly = 0;
  p->numeric(at(20), at(60), setpoint);
  Site s(p);
  s.site->setPointReply({200, "[0, 21.5]"});
  open(*s.site);
  waitUntil(item("num_1", 5) + ".firstElementChild.textContent == '21.5C'");
  // Set before the click, since the click is what opens the dialog.
  page.acceptDialogs("19.25");
  clickInDrawing(item("num_1", 5));
  ASSERT_TRUE(s.site->waitFor("QVSetData", 1, std::chrono::milliseconds(kDeadlineMs)));
  const auto set = s.site->seen("QVSetData");
  // The value goes out as typed, while the page shows it with the point's one decimal, 19.3.
  EXPECT_EQ(set[0].signedText, "QVSetData?Main,1,19.25");
  EXPECT_NE(set[0].tx, -1);
  ASSERT_EQ(page.dialogs().size(), 1u);
  EXPECT_EQ(page.dialogs()[0], "Set value to:");
  EXPECT_EQ(text(item("num_1", 5) + ".firstElementChild.textContent"), "19.3C");
  // The read-only lamp takes no click: it would have turned on at once.
  clickInDrawing(item("led_0", 2));
  EXPECT_EQ(text(item("led_0", 2) + ".getAttribute('fill')"), "#004300");
  EXPECT_EQ(s.site->seen("QVSetData").size(), 1u);
}

TEST_F(BrowserTest, APageOpenedWithoutASessionGoesToLogin) {
  Site s(plantPage());
  // go() instead of open(), so the page starts without the sign-in.
  go(s.site->base() + "Main.htm");
  waitUntil("location.pathname == '/Login'");
  EXPECT_TRUE(s.site->seen("QVPointData").empty());
}
