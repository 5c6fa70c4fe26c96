#include "qvtoolslib/appmsg.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <new>

#include "qvtoolslib/threads.h"

namespace {

const char* const kLevelNames[] = {"E", "W1", "W2", "W3", "W4", "I"};

// "dddd, d-MMMM-yyyy hh:mm:ss tt" of the local time.
void dayHeader(const tm& local, char* out, size_t size) {
  char date[128];
  std::strftime(date, sizeof date, "%A, ", &local);
  char month[32];
  std::strftime(month, sizeof month, "%B", &local);
  char clock[32];
  std::strftime(clock, sizeof clock, "%I:%M:%S %p", &local);
  std::snprintf(out, size, "%s%d-%s-%d %s", date, local.tm_mday, month, local.tm_year + 1900, clock);
}

}  // namespace

const char* AppMsgLog::Log(int level, const char* source, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> lk(mutex_);
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  if (local.tm_mday != day_) {
    day_ = static_cast<int16_t>(local.tm_mday);
    char header[256];
    dayHeader(local, header, sizeof header);
    Output(header);
  }
  char clock[64];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%06.3f", local.tm_hour % 12, local.tm_min,
                local.tm_sec + static_cast<double>(ts.tv_nsec / 1000000) / 1000.0);
  const char* name = (level >= 0 && level <= 5) ? kLevelNames[level] : "";
  int n = std::snprintf(line_, sizeof line_, "%s:%s:%s ", clock, name, source != nullptr ? source : "");
  if (n >= 0 && static_cast<size_t>(n) < sizeof line_ && format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(line_ + n, sizeof line_ - static_cast<size_t>(n), format, args);
    va_end(args);
  }
  Output(line_);
  return line_;
}

void DebugMsgLogger::Output(const char* text) { toolsTrace(text); }

LEDManager* newLEDManager() { return new (std::nothrow) LEDManagerImpl(); }
