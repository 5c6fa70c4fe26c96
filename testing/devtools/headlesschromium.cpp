// Starting and ending the test browser.
#include "testing/devtools/headlesschromium.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

HeadlessChromium::~HeadlessChromium() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // The browser's helper processes may still be writing into the profile
  // for a moment after the browser ended.
  QDeadlineTimer deadline(5000);
  while (!QDir(profile_.path()).removeRecursively() && !deadline.hasExpired()) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

bool HeadlessChromium::start(int deadlineMs, QString* error) {
  const QString program = QStandardPaths::findExecutable("chromium");
  if (program.isEmpty() || !profile_.isValid()) {
    *error = program.isEmpty() ? "chromium is not installed" : "no profile folder";
    return false;
  }
  const QStringList args = {
      "--headless", "--no-sandbox", "--user-data-dir=" + profile_.path(), "--remote-debugging-port=0",
      // Every name but the loopback address resolves to nothing.
      "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1", "--no-first-run", "--no-default-browser-check",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
      "--disable-default-apps", "--disable-gpu", "--disable-dev-shm-usage", "--mute-audio", "--hide-scrollbars",
      "--window-size=1024,800",
      "about:blank"};
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(program, args);
  const QString portFile = profile_.path() + "/DevToolsActivePort";
  QDeadlineTimer deadline(deadlineMs);
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
  tick.start(20);
  // The file holds the port on its first line and the browser's path on its
  // second; it may be seen before both are written.
  for (;;) {
    QFile f(portFile);
    if (f.open(QIODevice::ReadOnly)) {
      const QList<QByteArray> lines = f.readAll().split('\n');
      if (lines.size() >= 2 && !lines[0].isEmpty() && lines[1].startsWith("/devtools/")) {
        endpoint_ = QUrl("ws://127.0.0.1:" + QString::fromLatin1(lines[0]) + QString::fromLatin1(lines[1]));
        return true;
      }
    }
    if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) {
      *error = "chromium did not open its DevTools port: " + QString::fromLocal8Bit(process_.readAll().right(2000));
      return false;
    }
    loop.exec();
  }
}
