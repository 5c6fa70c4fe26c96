// The application log: dated text lines "clock:level:source message" for a
// sink that each program chooses, and the LED manager, which does nothing.
#pragma once

#include <cstdint>
#include <mutex>

// The level of a log line, shown as the line's level name.
enum AppLogLevel : int {
  kAppLogError = 0,     // "E"
  kAppLogWarning = 1,   // "W1"
  kAppLogWarning2 = 2,  // "W2"
  kAppLogWarning3 = 3,  // "W3"
  kAppLogWarning4 = 4,  // "W4"
  kAppLogInfo = 5,      // "I": progress and success
};

class MsgSink {
 public:
  virtual ~MsgSink() = default;
  virtual void Write(const char* text) = 0;
};

class AppMsgLog : public MsgSink {
 public:
  void Write(const char* text) override { Output(text); }
  virtual void Output(const char* text) = 0;
  // level: an AppLogLevel; another has no name. A new day first gets a
  // header line with the date. Returns the line, in a buffer of this log
  // that the next line overwrites.
  __attribute__((format(printf, 4, 5))) const char* Log(int level, const char* source, const char* format, ...);

 private:
  std::recursive_mutex mutex_;  // an Output may log again
  int16_t day_ = 0;  // day of the month of the last line
  char line_[2050] = {};
};

// Hands its lines to the debug trace hook.
class DebugMsgLogger : public AppMsgLog {
 public:
  void Output(const char* text) override;
};

// The program's application log: the debug logger until the program (or a
// test) installs its own, which the installer keeps alive; null restores
// the debug logger.
AppMsgLog& theLogger();
void setTheLogger(AppMsgLog* log);

class LEDManager {
 public:
  virtual ~LEDManager() = default;
  // Called with a comm line's value after each good serial transaction.
  virtual void Pulse(int32_t value) = 0;
  virtual void Set(int32_t value) = 0;
};

class LEDManagerImpl : public LEDManager {
 public:
  void Pulse(int32_t) override {}
  void Set(int32_t) override {}
};

LEDManager* newLEDManager();
