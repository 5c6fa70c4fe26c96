// A process locale whose decimal point is a comma, for tests of texts that
// must read and write "." whatever the locale: built with localedef in a
// temporary folder and selected for LC_NUMERIC while the object lives.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/tempfolder.h"

class CommaLocale {
 public:
  CommaLocale() {
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE") || dir_.path().empty()) return;
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir_.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    (void)std::system(cmd.c_str());  // may warn and still succeed
    built_ = std::filesystem::exists(dir_.file("de_DE.UTF-8/LC_NUMERIC"));
    if (!built_) return;
    setenv("LOCPATH", dir_.path().c_str(), 1);
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~CommaLocale() {
    if (!built_) return;
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // False when the system has no locale sources to build it from.
  bool built() const { return built_; }
  // Whether the built locale is the process's LC_NUMERIC.
  bool active() const { return active_; }

 private:
  TempFolder dir_{"qvlocale"};
  bool built_ = false;
  bool active_ = false;
};
