/*
 * Builds log lines and passes them to whichever logger is installed, the debug logger until
 * setTheLogger names another. Log formats under its lock and hands the text to Output, which
 * DebugMsgLogger sends to the trace. An installed logger must outlive its use, since just the
 * pointer is kept.
 */
#include "qvtoolslib/appmsg.h"

#include <atomic>
#include <cstdarg>
#include <new>

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

namespace {

const char* const kLevelNames[] = {"E", "W1", "W2", "W3", "W4", "I"};

DebugMsgLogger debugLogger;
std::atomic<AppMsgLog*> installedLogger{&debugLogger};

}  // namespace

const char* AppMsgLog::Log(int level, const char* source, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> lk(mutex_);
  SYSTEMTIME now;
  getLocalSystemTime(&now);
  if (now.wDay != day_) {
    day_ = static_cast<int16_t>(now.wDay);
    char header[256];
    copyString(header, formatDateTime(4, &now), sizeof header);
    Output(header);
  }
  // The level indexes kLevelNames, so one out of range is caught first and leaves the name blank.
  const char* name = (level >= kAppLogError && level <= kAppLogInfo) ? kLevelNames[level] : "";
  formatToBuffer(line_, sizeof line_, "%s:%s:%s ", currentClockText(), name, source != nullptr ? source : "");
  int used = textLength(line_);
  if (format != nullptr && used < static_cast<int>(sizeof line_) - 1) {
    va_list args;
    va_start(args, format);
    vformatToBuffer(line_ + used, static_cast<int>(sizeof line_) - used, format, args);
    va_end(args);
  }
  Output(line_);
  // This is the member buffer, so the next Log call on the same logger overwrites the text.
  return line_;
}

AppMsgLog& theLogger() { return *installedLogger.load(std::memory_order_acquire); }

void setTheLogger(AppMsgLog* log) {
  installedLogger.store(log != nullptr ? log : &debugLogger, std::memory_order_release);
}

void DebugMsgLogger::Output(const char* text) { trace(__FILE__, __LINE__, "%s", text); }

LEDManager* newLEDManager() { return new (std::nothrow) LEDManagerImpl(); }
