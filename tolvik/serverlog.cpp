/*
 * Trims the oldest text under the lock, then appends the new line.
 */
#include "tolvik/serverlog.h"

#include <algorithm>

void ServerGatewayLog::Log(const char* text) {
  std::string line = text != nullptr ? text : "";
  if (line.size() > kLimit) line.resize(kLimit);
  text_.Change([&line](std::string& log) {
    // Erasing at least one character lets an empty line end the loop.
    while (!log.empty() && log.size() + line.size() > kLimit)
      log.erase(0, std::min(log.size(), std::max<size_t>(line.size(), 1)));
    log += line;
    // Not counted above, so the log can reach 4,094.
    log += "\r\n";
  });
}
