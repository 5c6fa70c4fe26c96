#include "platform/ui/urlopener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform::ui {

namespace {

UrlOpener& opener() {
  static UrlOpener o;
  return o;
}

}  // namespace

bool openUrl(const std::string& url) {
  if (opener()) return opener()(url);
  // Strict parsing: an address that is not one is refused, not repaired.
  const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  return u.isValid() && QDesktopServices::openUrl(u);
}

UrlOpener setUrlOpener(UrlOpener o) {
  UrlOpener old = std::move(opener());
  opener() = std::move(o);
  return old;
}

}  // namespace platform::ui
