// The firmware loader's log: DlgParent, through which the scanning and
// flashing forms log, and IspLog, the main window's side of it: each run
// ("scan", "flash") writes its lines into a log file of its own, and the
// window's log text keeps its newest lines within 4,092 characters.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "qvUPLOAD/uploadlog.h"

// Kinds: 0 "E", 1 "W1", 5 "I".
constexpr int kIspLogError = 0;
constexpr int kIspLogWarning = 1;
constexpr int kIspLogInfo = 5;
constexpr size_t kIspWindowLogLimit = 4092;

class DlgParent {
 public:
  virtual ~DlgParent() = default;
  // The formatted log line, which the caller may show elsewhere too.
  __attribute__((format(printf, 3, 4))) std::string log(int kind, const char* format, ...);
  virtual std::string logText(int kind, const char* message) = 0;
};

class IspLog : public DlgParent {
 public:
  using Show = std::function<void(const std::string& text)>;
  explicit IspLog(Show show = nullptr) : show_(std::move(show)) {}
  std::string logText(int kind, const char* message) override;
  // Empties the window log and gives the run its own file sink.
  void beginRun(AppFileLogger* sink);
  const std::string& text() const { return text_; }
  AppFileLogger* sink() { return file_.get(); }

 private:
  // Formats lines before the first run, when no file takes them.
  class Formatter : public AppMsgLog {
   public:
    void Output(const char*) override {}
  };
  std::string text_;
  std::unique_ptr<AppFileLogger> file_;
  Formatter formatter_;
  Show show_;
};
