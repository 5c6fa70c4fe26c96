// Opening a web address in the desktop's browser. Tests put a recorder in
// its place, so nothing is opened while they run.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

using UrlOpener = std::function<bool(const std::string& url)>;

// Hands the address to the opener in place, else to the desktop; false
// when it could not be opened.
bool openUrl(const std::string& url);
// Puts an opener in place (an empty one restores the desktop); returns the
// one it replaces.
UrlOpener setUrlOpener(UrlOpener opener);

// Records every address asked for while it lives, and opens none.
class UrlRecorder {
 public:
  UrlRecorder() : old_(setUrlOpener([this](const std::string& url) { urls.push_back(url); return true; })) {}
  ~UrlRecorder() { setUrlOpener(std::move(old_)); }
  UrlRecorder(const UrlRecorder&) = delete;
  UrlRecorder& operator=(const UrlRecorder&) = delete;
  std::vector<std::string> urls;

 private:
  UrlOpener old_;
};

}  // namespace platform::ui
