// A small client of the DevTools protocol over a WebSocket, for tests that
// drive a real browser: commands with their replies, the events in arrival
// order, and waits on replies, events and page conditions, each with a
// deadline. One connection to the browser; pages are reached through
// flattened target sessions.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QWebSocket>
#include <functional>
#include <map>
#include <vector>

class DevToolsClient : public QObject {
 public:
  DevToolsClient();
  ~DevToolsClient() override;

  // Connects to the browser's endpoint; false with `error` at the deadline.
  bool open(const QUrl& url, int deadlineMs, QString* error);

  // The command's result; false with `error` for an error reply, a closed
  // connection or the deadline. An empty session addresses the browser.
  bool call(const QString& method, const QJsonObject& params, const QString& session, QJsonObject* result,
            QString* error, int deadlineMs = 15000);

  // The events received so far with this method (and session, when given).
  std::vector<QJsonObject> events(const QString& method, const QString& session = QString()) const;
  void clearEvents() { events_.clear(); }

  // A new page target attached in flat mode: its session id, or empty.
  QString newPage(QString* error);
  // The value of an expression in the page (promises are awaited).
  bool evaluate(const QString& session, const QString& expression, QJsonValue* value, QString* error);
  // Evaluates `condition` until it is true; false at the deadline.
  bool waitUntil(const QString& session, const QString& condition, int deadlineMs, QString* lastError = nullptr);
  // Runs the event loop until `done` holds or the deadline passes.
  bool spin(const std::function<bool()>& done, int deadlineMs);
  // From now on every JavaScript dialog a page opens (alert, confirm,
  // prompt) is answered at once: accepted with `promptText`, or dismissed.
  void answerDialogs(bool accept, const QString& promptText);

 private:
  void received(const QString& text);

  QWebSocket socket_;
  int nextId_ = 1;
  std::map<int, QJsonObject> replies_;
  std::vector<QJsonObject> events_;
  bool closed_ = false;
  bool answering_ = false;
  bool accept_ = false;
  QString promptText_;
};
