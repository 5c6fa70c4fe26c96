// Debian's chromium, started headless for a test: a throw-away profile, no
// name resolution for any host but 127.0.0.1, and the DevTools endpoint on
// a port the browser picks and writes into the profile's DevToolsActivePort.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class HeadlessChromium {
 public:
  HeadlessChromium() { profile_.setAutoRemove(false); }
  ~HeadlessChromium();
  HeadlessChromium(const HeadlessChromium&) = delete;
  HeadlessChromium& operator=(const HeadlessChromium&) = delete;

  // Starts the browser and waits for its endpoint; false with `error`.
  bool start(int deadlineMs, QString* error);
  // The browser's WebSocket endpoint (valid after start).
  QUrl endpoint() const { return endpoint_; }

 private:
  QTemporaryDir profile_;
  QProcess process_;
  QUrl endpoint_;
};
