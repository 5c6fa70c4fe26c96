// The firmware loader's log: DlgParent, through which the scanning and
// flashing forms log, and IspLog, the main window's side of it: each run
// ("scan", "flash") writes its lines into a log file of its own, and the
// window's log text keeps its newest lines within 4,092 characters.
#pragma once

#include <cstddef>
#include <string>

#include "fieldcore/uploadlog.h"

// The kinds the loader logs: levels of the application log.
constexpr int kIspLogError = kAppLogError;
constexpr int kIspLogWarning = kAppLogWarning;
constexpr int kIspLogInfo = kAppLogInfo;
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
  explicit IspLog(UploadLog::Show show = nullptr) : log_(std::move(show), kIspWindowLogLimit) {}
  std::string logText(int kind, const char* message) override { return log_.append(kind, message); }
  // Empties the window log and gives the run its own file sink.
  void beginRun(AppFileLogger* sink) { log_.beginRun(sink); }
  const std::string& text() const { return log_.text(); }
  AppFileLogger* sink() { return log_.sink(); }

 private:
  UploadLog log_;
};
