// Scratch folders for tests: a temporary folder removed with everything in
// it afterwards, an environment variable pointed somewhere for a while, and
// a folder that is also the program's data folder and the key store's home.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder under /tmp named after `prefix`; empty path when none
// could be made.
class TempFolder {
 public:
  explicit TempFolder(const char* prefix = "qvtest") {
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without and with a closing slash.
  const std::string& path() const { return path_; }
  std::string slashed() const { return path_ + "/"; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string operator/(const std::string& name) const { return file(name); }
  // Writes `bytes` as the whole of file `name`.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

 private:
  std::string path_;
};

// Points an environment variable at `value` (unsets it for null) for the
// life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// A temporary folder that is also the program's data folder ("data/" in it)
// and holds the key store ("keystore.ini") while it lives.
class ScratchFolder : public TempFolder {
 public:
  explicit ScratchFolder(const char* prefix = "qvscratch")
      : TempFolder(prefix), data_("QV_DATA_DIR", dataFolder()), keys_("QV_KEYSTORE", file("keystore.ini")) {}

  std::string dataFolder() const { return file("data/"); }

 private:
  ScopedEnv data_;
  ScopedEnv keys_;
};
