/*
 * Keeps log output in memory for a test to examine. LogCapture gives theMsgMgr a
 * CapturingLogTransport, whose Send stores each record and wakes the waiting test; AppLogCapture
 * collects plain lines by installing itself as the logger. Each guards its list with a mutex and
 * hands out copies, and both undo their installation when destroyed.
 */
#include "testing/fakes/logcapture.h"

#include <chrono>

namespace {

bool holds(const LogRecord& r, const std::string& text) {
  return std::string(r.text).find(text) != std::string::npos ||
         std::string(r.objectName).find(text) != std::string::npos ||
         std::string(r.source).find(text) != std::string::npos;
}

}  // namespace

bool CapturingLogTransport::Send(const LogRecord& record) {
  std::lock_guard<std::mutex> hold(mutex_);
  records_.push_back(record);
  arrived_.notify_all();
  return true;
}

std::vector<LogRecord> CapturingLogTransport::Records() {
  std::lock_guard<std::mutex> hold(mutex_);
  return records_;
}

std::vector<std::string> CapturingLogTransport::Lines() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> lines;
  for (const auto& r : records_) lines.push_back(std::string(r.objectName) + ":" + r.text);
  return lines;
}

// The caller must hold mutex_, since locking it again here would deadlock. A record counts once,
// however often it holds the text.
int CapturingLogTransport::countHolding(const std::string& text) {
  int n = 0;
  for (const auto& r : records_) n += holds(r, text) ? 1 : 0;
  return n;
}

// The wait releases the mutex, so Send can add records meanwhile. Records already stored count
// too; call Clear first to wait for new ones.
bool CapturingLogTransport::WaitFor(const std::string& text, int count, int timeoutMs) {
  std::unique_lock<std::mutex> hold(mutex_);
  return arrived_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return countHolding(text) >= count; });
}

bool CapturingLogTransport::Contains(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  return countHolding(text) > 0;
}

void CapturingLogTransport::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  records_.clear();
}

LogCapture::LogCapture() : transport_(new CapturingLogTransport), hold_(transport_) {
  theMsgMgr.SetTransport(hold_);
}

LogCapture::~LogCapture() {
  theMsgMgr.Flush();
  theMsgMgr.SetTransport(CountedPtr<MsgMgrTransport>());
}

AppLogCapture::AppLogCapture() { setTheLogger(this); }

AppLogCapture::~AppLogCapture() { setTheLogger(nullptr); }

void AppLogCapture::Output(const char* text) {
  std::lock_guard<std::mutex> hold(mutex_);
  lines_.emplace_back(text != nullptr ? text : "");
}

std::vector<std::string> AppLogCapture::Lines() {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_;
}

bool AppLogCapture::Contains(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}
