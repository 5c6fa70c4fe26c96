// The field utility's log: the main window's log call (AppMsgLogger), the
// daily log files under LOGS/ (AppFileLogger) and the window's log text,
// which keeps its newest lines within 32,764 characters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "qvtoolslib/appmsg.h"

// Levels used: kAppLogError and kAppLogInfo.
class AppMsgLogger {
 public:
  virtual ~AppMsgLogger() = default;
  __attribute__((format(printf, 3, 4))) void log(int level, const char* format, ...);
  // The formatted message, not yet a log line.
  virtual void logText(int level, const char* message) = 0;
};

// One log file per logger and run: "<folder><program>_<ddmmyy>_<n>_<name>.txt"
// with the UTC date and the first free number n from 0 (past 999 too). The
// file is made by the first write; a failure marks the logger broken for
// good and prints why to standard error.
class AppFileLogger : public AppMsgLog {
 public:
  AppFileLogger(std::string folder, std::string program, std::string name);
  ~AppFileLogger() override;
  AppFileLogger(const AppFileLogger&) = delete;
  AppFileLogger& operator=(const AppFileLogger&) = delete;

  void write(const char* text);
  void Output(const char* text) override { write(text); }
  bool broken() const { return broken_; }
  // Empty until the first write made the file.
  const std::string& path() const { return path_; }

 private:
  bool open();

  std::string folder_, program_, name_, path_;
  std::FILE* file_ = nullptr;
  bool broken_ = false;
};

// The program's data folder's "LOGS/", the program's own name.
AppFileLogger* newAppFileLogger(const char* name);

std::string logFileName(const std::string& folder, const std::string& program, int day, int month, int year,
                        int number, const std::string& name);

constexpr size_t kWindowLogLimit = 32764;
// Drops the oldest text, a line's length at a time, until the line fits
// within limit, then appends the line and CR LF.
void appendWindowLog(std::string& log, const std::string& line, size_t limit = kWindowLogLimit);

// The main window's logger without a window: the window log text (kept
// within limit), the file sink (from the first command on, or one per run)
// and a hook that shows the text.
class UploadLog : public AppMsgLogger {
 public:
  using Show = std::function<void(const std::string& text)>;
  explicit UploadLog(Show show = nullptr, size_t limit = kWindowLogLimit) : show_(std::move(show)), limit_(limit) {}
  void logText(int level, const char* message) override { append(level, message); }
  // The same, answering the formatted line.
  std::string append(int level, const char* message);
  // Empties the window log; the first call also makes the file sink.
  void beginCommand(const std::function<AppFileLogger*()>& makeSink);
  // Empties the window log and gives the run a file sink of its own.
  void beginRun(AppFileLogger* sink);
  const std::string& text() const { return text_; }
  AppFileLogger* sink() { return file_.get(); }

 private:
  class Formatter : public AppMsgLog {
   public:
    void Output(const char*) override {}
  };
  std::string text_;
  std::unique_ptr<AppFileLogger> file_;
  Formatter formatter_;
  Show show_;
  size_t limit_;
};
