// The capturing log sinks: behaviours seen only in log lines are tested
// through them. LogCapture puts a recording transport on the process's
// message manager while it lives (records arrive on the manager's thread,
// so a test waits for what it expects); AppLogCapture is an application
// log that keeps its lines and is installed as the program's log while it
// lives.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/msgmgr.h"

class CapturingLogTransport : public MsgMgrTransport {
 public:
  void SetParent(MsgMgrTransportParent*) override {}
  bool Init() override { return true; }
  void Close() override {}
  bool Send(const LogRecord& record) override;

  std::vector<LogRecord> Records();
  // "Object:text" per record.
  std::vector<std::string> Lines();
  // Waits up to timeoutMs until count records hold the text; true when they do.
  bool WaitFor(const std::string& text, int count = 1, int timeoutMs = 10000);
  // True when any record's texts hold the text (a secret must never).
  bool Contains(const std::string& text);
  void Clear();

 private:
  int countHolding(const std::string& text);
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<LogRecord> records_;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  CapturingLogTransport& operator*() { return *transport_; }
  CapturingLogTransport* operator->() { return transport_; }

 private:
  CapturingLogTransport* transport_;
  CountedPtr<MsgMgrTransport> hold_;
};

class AppLogCapture : public AppMsgLog {
 public:
  AppLogCapture();  // becomes theLogger()
  ~AppLogCapture() override;
  void Output(const char* text) override;
  std::vector<std::string> Lines();
  bool Contains(const std::string& text);

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};
