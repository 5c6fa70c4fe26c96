// The server gateway's log as its page shows it: lines written by the
// server's threads, kept to the last 4,092 characters or so, and a wake to
// the page when there is something new to show.
#pragma once

#include <string>

#include "tolvik/mbserver.h"
#include "tolvik/posted.h"

class ServerGatewayLog : public MBServerLog {
 public:
  static constexpr size_t kLimit = 4092;
  // Any thread: the line and "\r\n" at the end, as many characters as the
  // line has going from the front while the log would pass the limit (a
  // line longer than the limit is cut to it).
  void Log(const char* text) override;
  void SetWake(Posted<std::string>::Wake wake) { text_.SetWake(std::move(wake)); }
  // The reader's copy of the whole log.
  std::string Take() { return text_.Take(); }
  void Clear() { text_.Reset(); }

 private:
  Posted<std::string> text_;
};
