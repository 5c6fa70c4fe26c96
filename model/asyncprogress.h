// The progress object of a long transfer (program upload, firmware
// flashing, definitions sent to a network controller). The form that shows
// the transfer makes it and hands it to the runtime, which does not own it;
// every operation may be called from any thread.
#pragma once

#include <cstdint>

class AsyncProgressMonitor {
 public:
  virtual ~AsyncProgressMonitor() = default;
  virtual void progress(int32_t done, int32_t total) = 0;
  virtual void error(const char* text, int32_t page, int32_t pages) = 0;
  virtual void complete() = 0;
  // A remark on the way (a text and two numbers); the forms show none.
  virtual void note(const char* /*text*/, int32_t /*a*/, int32_t /*b*/) {}
  // True once the form that shows the transfer was closed: a transfer sent
  // in parts stops before its next part and reports the stop as an error.
  virtual bool cancelled() { return false; }
};
