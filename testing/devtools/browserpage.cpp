// The test browser behind BrowserPage: one Chromium and one DevTools
// connection for the whole program.
#include "testing/devtools/browserpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include "testing/devtools/devtoolsclient.h"
#include "testing/devtools/headlesschromium.h"

namespace {

// Applied twice on the first use, once to starting Chromium and once to connecting to it, so a
// first open can take up to 40 seconds before it fails.
constexpr int kStartMs = 20000;

struct Browser {
  // Members are destroyed in reverse order, so the client drops its connection before the browser
  // process is ended.
  HeadlessChromium chromium;
  DevToolsClient client;
  std::string error;
};

// Returns null when the program already has an application, so the caller's unique_ptr owns only
// one that was made here. The arguments are static because QCoreApplication keeps references to
// them for as long as it lives.
QCoreApplication* ensureApp() {
  static int argc = 1;
  static char name[] = "browsertest";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) return new QCoreApplication(argc, argv);
  return nullptr;
}

// Started once; ended when the program ends.
Browser* browser(std::string* error) {
  // Built before the browser and therefore destroyed after it: the socket and the process, whose
  // destructor may run an event loop, still need the application while they shut down.
  static std::unique_ptr<QCoreApplication> app(ensureApp());
  // The result of the first start is kept, a failure too: later calls report the same error again
  // and no second start is tried.
  static std::unique_ptr<Browser> b = [] {
    auto made = std::make_unique<Browser>();
    QString e;
    if (!made->chromium.start(kStartMs, &e) || !made->client.open(made->chromium.endpoint(), kStartMs, &e)) {
      made->error = e.toStdString();
    }
    return made;
  }();
  if (!b->error.empty()) {
    *error = b->error;
    return nullptr;
  }
  return b.get();
}

// Returns false in every case, so that a caller can store the text and leave in one statement. A
// null error drops the text.
bool failed(const QString& e, std::string* error) {
  if (error) *error = e.toStdString();
  return false;
}

}  // namespace

struct BrowserPage::Impl {
  // Null until open() has got the browser. The destructor and the dialog and request methods check
  // for that; the other methods need a successful open() first.
  Browser* b = nullptr;
  QString session;

  bool call(const QString& method, const QJsonObject& params, QJsonObject* result, std::string* error) {
    QString e;
    if (b->client.call(method, params, session, result, &e)) return true;
    return failed(e, error);
  }
};

BrowserPage::BrowserPage() : impl_(std::make_unique<Impl>()) {}

// Closes only this page, since the browser is shared by the whole program. The null error discards
// a failure, which nobody could act on here.
BrowserPage::~BrowserPage() {
  if (impl_->b == nullptr || impl_->session.isEmpty()) return;
  QJsonObject r;
  impl_->call("Page.close", {}, &r, nullptr);
}

bool BrowserPage::open(int width, int height, std::string* error) {
  impl_->b = browser(error);
  if (impl_->b == nullptr) return false;
  QString e;
  impl_->session = impl_->b->client.newPage(&e);
  if (impl_->session.isEmpty()) return failed(e, error);
  QJsonObject r;
  // Both domains are enabled before any go(), because the browser reports requests and dialogs
  // only from then on. The scale factor of 1 makes one page pixel one picture pixel, which counts
  // made with pixelsOfColour rely on.
  return impl_->call("Network.enable", {}, &r, error) && impl_->call("Page.enable", {}, &r, error) &&
         impl_->call("Emulation.setDeviceMetricsOverride",
                     {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, &r, error);
}

// True means that the browser accepted the command, not that the page has loaded; follow it with
// waitUntil on something the page shows.
bool BrowserPage::go(const std::string& url, std::string* error) {
  QJsonObject r;
  return impl_->call("Page.navigate", {{"url", QString::fromStdString(url)}}, &r, error);
}

bool BrowserPage::waitUntil(const std::string& condition, int deadlineMs, std::string* error) {
  QString e;
  if (impl_->b->client.waitUntil(impl_->session, QString::fromStdString(condition), deadlineMs, &e)) return true;
  return failed(e, error);
}

bool BrowserPage::spin(const std::function<bool()>& done, int deadlineMs) {
  return impl_->b->client.spin(done, deadlineMs);
}

// For the number 3 the writer gives "[3]", 3 bytes long, and mid(1, 1) leaves "3". A text comes
// back without quotes, so the text "3" and the number 3 look the same to the caller.
bool BrowserPage::eval(const std::string& expression, std::string* value, std::string* error) {
  QJsonValue v;
  QString e;
  if (!impl_->b->client.evaluate(impl_->session, QString::fromStdString(expression), &v, &e)) return failed(e, error);
  if (v.isString()) {
    *value = v.toString().toStdString();
  } else {
    // A bare value goes into an array for the JSON writer; the brackets go.
    const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    *value = json.mid(1, json.size() - 2).toStdString();
  }
  return true;
}

bool BrowserPage::evalNumber(const std::string& expression, double* value, std::string* error) {
  QJsonValue v;
  QString e;
  if (!impl_->b->client.evaluate(impl_->session, QString::fromStdString(expression), &v, &e)) return failed(e, error);
  // Nothing is converted: a text such as "3" is refused, and *value stays as it was.
  if (!v.isDouble()) return failed("not a number: " + QString::fromStdString(expression), error);
  *value = v.toDouble();
  return true;
}

bool BrowserPage::click(double x, double y, std::string* error) {
  QJsonObject r;
  // The move comes first so that the page sees the pointer arrive before the button goes down. A
  // failure stops the sequence where it is.
  for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
    const QJsonObject params{{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}};
    if (!impl_->call("Input.dispatchMouseEvent", params, &r, error)) return false;
  }
  return true;
}

bool BrowserPage::screenshot(const std::string& path, std::string* error) {
  QJsonObject r;
  if (!impl_->call("Page.captureScreenshot", {{"format", "png"}}, &r, error)) return false;
  const QString file = QString::fromStdString(path);
  QDir().mkpath(QFileInfo(file).absolutePath());
  // Written aside and renamed over the old picture: a run of the same test
  // beside this one never reads a picture half written.
  QSaveFile f(file);
  // An empty picture counts as a failure too. When commit() is not reached, QSaveFile throws its
  // temporary file away and the old picture stays.
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(QByteArray::fromBase64(r.value("data").toString().toLatin1())) <= 0 || !f.commit()) {
    return failed("cannot write " + file, error);
  }
  return true;
}

// Has no effect before open(). The setting lives in the shared client, so it also holds for pages
// opened later.
void BrowserPage::acceptDialogs(const std::string& promptText) {
  if (impl_->b != nullptr) impl_->b->client.answerDialogs(true, QString::fromStdString(promptText));
}

std::vector<std::string> BrowserPage::dialogs() const {
  std::vector<std::string> out;
  if (impl_->b == nullptr) return out;
  for (const QJsonObject& e : impl_->b->client.events("Page.javascriptDialogOpening", impl_->session)) {
    out.push_back(e.value("message").toString().toStdString());
  }
  return out;
}

// Lists what has already arrived and does not run the event loop; wait with spin or waitUntil
// first. A redirected request appears once for each address.
std::vector<std::string> BrowserPage::requests() const {
  std::vector<std::string> out;
  if (impl_->b == nullptr) return out;
  for (const QJsonObject& e : impl_->b->client.events("Network.requestWillBeSent", impl_->session)) {
    out.push_back(e.value("request").toObject().value("url").toString().toStdString());
  }
  return out;
}

int pixelsOfColour(const std::string& pngPath, uint32_t rgb) {
  const QImage image(QString::fromStdString(pngPath));
  if (image.isNull()) return -1;
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    // pixel() returns 0xAARRGGBB, so the mask drops the alpha: opaque red, 0xFFFF0000, becomes
    // 0xFF0000 and matches that colour.
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == (rgb & 0xFFFFFFu) ? 1 : 0;
  }
  return n;
}
