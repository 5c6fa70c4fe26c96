// Compiled pages in headless Chromium against the site peer: values shown
// (and in the screenshot), every request signed with the next transaction
// number, the error paths of the value polling, a write from an LED lamp,
// the description box, history rows reaching the chart and the logout.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <algorithm>
#include <memory>

#include "QVAPPS/webcompiler/webpagecompiler.h"
#include "testing/devtools/devtoolsclient.h"
#include "testing/devtools/headlesschromium.h"
#include "testing/webpages/webfixturepages.h"
#include "testing/webviewersite.h"

using webfixture::Page;
using webfixture::Point;

namespace {

constexpr int kDeadlineMs = 15000;

// Page positions in drawing units, kept by the definitions in thousandths.
constexpr int32_t at(int units) { return units * 200000; }

Page* plantPage() {
  auto* page = new Page("Main", "Boiler room");
  page->text(at(20), at(20), "Boiler room");
  Point supply;
  supply.block = "Supply";
  page->bar(at(20), at(40), supply);
  page->link(at(300), at(40), "Second page", "Second");
  Point pump;
  pump.block = "Pump";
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
  level.low = level.high = 50.0f;
  page->bar(at(110), at(40), level);
  Point over;
  over.block = "Over";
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
  explicit Site(Page* page) : site(std::make_unique<WebViewerSite>(compiledFiles(page, "/charts/loader.js"))) {}
  std::unique_ptr<WebViewerSite> site;
};

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qvwebcompiler_browser_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    browser = new HeadlessChromium;
    client = new DevToolsClient;
    QString error;
    if (!browser->start(kDeadlineMs, &error) || !client->open(browser->endpoint(), kDeadlineMs, &error)) {
      startError = error.toStdString();
    }
  }
  static void TearDownTestSuite() {
    delete client;
    delete browser;
  }
  void SetUp() override {
    ASSERT_EQ(startError, "");
    QString error;
    session = client->newPage(&error);
    ASSERT_FALSE(session.isEmpty()) << error.toStdString();
    QJsonObject r;
    ASSERT_TRUE(client->call("Network.enable", {}, session, &r, &error)) << error.toStdString();
    ASSERT_TRUE(client->call("Page.enable", {}, session, &r, &error)) << error.toStdString();
    ASSERT_TRUE(client->call("Emulation.setDeviceMetricsOverride",
                             {{"width", 1000}, {"height", 720}, {"deviceScaleFactor", 1}, {"mobile", false}},
                             session, &r, &error))
        << error.toStdString();
  }
  void TearDown() override {
    // No request of the page left the loopback address.
    for (const QJsonObject& e : client->events("Network.requestWillBeSent", session)) {
      const QString url = e.value("request").toObject().value("url").toString();
      EXPECT_TRUE(url.startsWith("http://127.0.0.1:") || url.startsWith("about:") || url.startsWith("data:"))
          << url.toStdString();
    }
    QJsonObject r;
    QString error;
    client->call("Page.close", {}, session, &r, &error);
    client->clearEvents();
  }

  void go(const std::string& url) {
    QJsonObject r;
    QString error;
    ASSERT_TRUE(client->call("Page.navigate", {{"url", QString::fromStdString(url)}}, session, &r, &error))
        << error.toStdString();
  }
  // Signs in and waits for the page's first value request.
  void open(WebViewerSite& site) {
    go(site.base() + "Login?home=Main");
    EXPECT_TRUE(client->spin([&] { return !site.seen("QVPointData").empty(); }, kDeadlineMs));
  }
  void waitUntil(const std::string& condition, int deadlineMs = kDeadlineMs) {
    QString error;
    EXPECT_TRUE(client->waitUntil(session, QString::fromStdString(condition), deadlineMs, &error))
        << error.toStdString();
  }
  QJsonValue eval(const std::string& expression) {
    QJsonValue v;
    QString error;
    EXPECT_TRUE(client->evaluate(session, QString::fromStdString(expression), &v, &error)) << error.toStdString();
    return v;
  }
  std::string text(const std::string& expression) { return eval(expression).toString().toStdString(); }
  // Clicks the middle of an element of the drawing with the mouse.
  void clickInDrawing(const std::string& element) {
    const QJsonArray xy = eval("(function () { var o = document.getElementById('svgfile').getBoundingClientRect();"
                               "var r = " + element + ".getBoundingClientRect();"
                               "return [o.left + r.left + r.width / 2, o.top + r.top + r.height / 2]; })()")
                              .toArray();
    ASSERT_EQ(xy.size(), 2);
    QJsonObject r;
    QString error;
    for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
      ASSERT_TRUE(client->call("Input.dispatchMouseEvent",
                               {{"type", type}, {"x", xy[0]}, {"y", xy[1]}, {"button", "left"}, {"clickCount", 1}},
                               session, &r, &error))
          << error.toStdString();
    }
  }
  std::string screenshot(const std::string& name) {
    QJsonObject r;
    QString error;
    EXPECT_TRUE(client->call("Page.captureScreenshot", {{"format", "png"}}, session, &r, &error))
        << error.toStdString();
    const QString folder = QString(QV_DIALOG_PNG_DIR) + "/webcompiler";
    QDir().mkpath(folder);
    const QString path = folder + "/" + QString::fromStdString(name) + ".png";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromBase64(r.value("data").toString().toLatin1()));
    std::printf("screenshot: %s\n", path.toLocal8Bit().constData());
    return path.toStdString();
  }

  static inline HeadlessChromium* browser = nullptr;
  static inline DevToolsClient* client = nullptr;
  static inline std::string startError;
  QString session;
};

const char kDrawing[] = "document.getElementById('svgfile').contentDocument";

std::string item(const std::string& id, int child) {
  return std::string(kDrawing) + ".getElementById('" + id + "').children[" + std::to_string(child) + "]";
}

int pixelsOf(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
  }
  return n;
}

}  // namespace

TEST_F(BrowserTest, ThePageShowsItsValuesWritesAndSignsEveryRequest) {
  Site s(plantPage());
  WebViewerSite& site = *s.site;
  site.setPointReply({200, "[42.5, 1, 7.256, 60, 30]"});
  site.setHistReply([](int graph) {
    return WebViewerSite::Canned{200, graph == 0 ? "[\"2026-12-15T08:00:00\",20.5,30],\n[\"2026-12-15T08:10:00\",21,31]"
                                                 : "[\"2026-12-15T08:00:00\",19.25]"};
  });
  open(site);
  waitUntil(item("bar_1", 8) + ".textContent == '42.5'");
  EXPECT_EQ(text(item("led_3", 2) + ".getAttribute('fill')"), "#00e600");
  EXPECT_EQ(text(item("num_4", 5) + ".firstElementChild.textContent"), "7.26l/s");
  // Bars: a share of their own range, held to the bar; no range is empty.
  EXPECT_NEAR(eval(item("bar_1", 9) + ".height.baseVal.value").toDouble(), 56 * 0.425, 0.01);
  EXPECT_EQ(eval(item("bar_5", 9) + ".height.baseVal.value").toDouble(), 0.0);
  EXPECT_EQ(eval(item("bar_6", 9) + ".height.baseVal.value").toDouble(), 56.0);
  EXPECT_EQ(text(item("bar_6", 6) + ".textContent"), "10");
  EXPECT_EQ(text(item("bar_6", 7) + ".textContent"), "-10");
  EXPECT_EQ(text("document.getElementById('errorbox').textContent"), "");

  // History rows reach the chart with the points' names, units and decimals.
  waitUntil("window.stubCharts && stubCharts.graph_0 && stubCharts.graph_1");
  EXPECT_EQ(eval("stubCharts.graph_0.rows.length").toInt(), 2);
  EXPECT_EQ(eval("stubCharts.graph_0.rows[1][2]").toDouble(), 31.0);
  EXPECT_TRUE(eval("stubCharts.graph_0.rows[0][0] instanceof Date").toBool());
  EXPECT_EQ(text("JSON.stringify(stubCharts.graph_0.columns)"), "[[\"datetime\",\"Day\"],[\"number\",\"TempA\"],"
                                                                "[\"number\",\"TempB\"]]");
  EXPECT_EQ(text("JSON.stringify(stubCharts.graph_0.formats)"),
            "{\"1\":{\"suffix\":\" C\",\"fractionDigits\":1},\"2\":{\"suffix\":\"%\",\"fractionDigits\":0}}");
  EXPECT_EQ(eval("stubCharts.graph_1.rows[0][1]").toDouble(), 19.25);
  EXPECT_EQ(eval("stubCharts.graph_0.options.width").toInt(), 400);

  // The screenshot holds the values: the lit lamp and the blue bars.
  const QImage shot(QString::fromStdString(screenshot("main_page")));
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(pixelsOf(shot, qRgb(0x00, 0xe6, 0x00)), 50);
  EXPECT_GT(pixelsOf(shot, qRgb(0x3b, 0x3a, 0x91)), 50);

  // A click on the lamp writes 0; one on a name shows the description.
  clickInDrawing(item("led_3", 2));
  ASSERT_TRUE(site.waitFor("QVSetData", 1, std::chrono::milliseconds(kDeadlineMs)));
  EXPECT_EQ(site.seen("QVSetData")[0].signedText, "QVSetData?Main,1,0");
  EXPECT_EQ(text(item("led_3", 2) + ".getAttribute('fill')"), "#004300");
  clickInDrawing(item("num_4", 6));
  waitUntil("document.getElementById('pointdesbox').style.display == 'block'");
  EXPECT_EQ(text("document.getElementById('pointdesbox').textContent"), "line1.3.FlowFlow's \"rate\"");
  screenshot("main_page_description");

  // The script's SHA-256 is OpenSSL's.
  for (const std::string& t : {std::string(), std::string("abc"), std::string(55, 'x'), std::string(64, 'y'),
                               std::string("\xc3\xa9\xe2\x82\xac")}) {
    EXPECT_EQ(text("SHA256(decodeURIComponent(escape(atob('" + QByteArray::fromStdString(t).toBase64().toStdString() +
                   "'))))"),
              WebViewerSite::sha256(t));
  }

  // Logout: signed with the next number, the secret forgotten, back to Login.
  ASSERT_TRUE(eval("document.querySelector('span[onclick]').click(), true").toBool());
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

TEST_F(BrowserTest, APageOpenedWithoutASessionGoesToLogin) {
  Site s(plantPage());
  go(s.site->base() + "Main.htm");
  waitUntil("location.pathname == '/Login'");
  EXPECT_TRUE(s.site->seen("QVPointData").empty());
}
