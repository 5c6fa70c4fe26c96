// The DevTools protocol client: JSON messages over one WebSocket.
#include "testing/devtools/devtoolsclient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

DevToolsClient::DevToolsClient() {
  // A screenshot travels as one message of several megabytes.
  socket_.setMaxAllowedIncomingMessageSize(256 * 1024 * 1024);
  socket_.setMaxAllowedIncomingFrameSize(256 * 1024 * 1024);
  QObject::connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString& t) { received(t); });
  QObject::connect(&socket_, &QWebSocket::disconnected, this, [this] { closed_ = true; });
}

DevToolsClient::~DevToolsClient() { socket_.abort(); }

// The condition is tested before the deadline, so one that already holds succeeds even with a
// deadline of 0. Messages are handled inside loop.exec(), so replies, events and dialogs are all
// served while any caller waits here.
bool DevToolsClient::spin(const std::function<bool()>& done, int deadlineMs) {
  QDeadlineTimer deadline(deadlineMs);
  QEventLoop loop;
  // The loop wakes on every message and at least every 20 ms.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&socket_, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit);
  tick.start(20);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    loop.exec();
  }
  return true;
}

bool DevToolsClient::open(const QUrl& url, int deadlineMs, QString* error) {
  bool failed = false;
  auto c = QObject::connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                            [&](QAbstractSocket::SocketError) { failed = true; });
  socket_.open(url);
  const bool ok = spin([&] { return failed || socket_.state() == QAbstractSocket::ConnectedState; }, deadlineMs);
  // The handler writes to a local variable by reference, so it must be gone before this method
  // returns; a later socket error would otherwise write to a dead variable.
  QObject::disconnect(c);
  if (ok && !failed) return true;
  if (error) *error = "cannot connect to " + url.toString() + ": " + socket_.errorString();
  return false;
}

// Sorts each message by its shape: one with an id is a reply, kept for the call() that waits on
// that id, and one with only a method is an event, added to the log.
void DevToolsClient::received(const QString& text) {
  const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
  if (m.contains("id")) {
    replies_[m.value("id").toInt()] = m;
  } else if (m.contains("method")) {
    events_.push_back(m);
    // A dialog holds its page until it is answered; the reply is not awaited.
    if (answering_ && m.value("method").toString() == "Page.javascriptDialogOpening") {
      // Takes an id of its own from the shared counter, so the reply cannot be mistaken for that
      // of a call() in progress.
      const QJsonObject answer{{"id", nextId_++},
                               {"method", "Page.handleJavaScriptDialog"},
                               {"params", QJsonObject{{"accept", accept_}, {"promptText", promptText_}}},
                               {"sessionId", m.value("sessionId")}};
      socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    }
  }
}

// Acts when a dialog's opening event arrives, so a dialog that is already open is not answered.
void DevToolsClient::answerDialogs(bool accept, const QString& promptText) {
  answering_ = true;
  accept_ = accept;
  promptText_ = promptText;
}

// Sends the command, then runs the event loop until received() has stored the reply under the same
// id. Replies may therefore arrive in any order.
bool DevToolsClient::call(const QString& method, const QJsonObject& params, const QString& session,
                          QJsonObject* result, QString* error, int deadlineMs) {
  const int id = nextId_++;
  QJsonObject m{{"id", id}, {"method", method}, {"params", params}};
  if (!session.isEmpty()) m.insert("sessionId", session);
  socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
  const bool answered = spin([&] { return closed_ || replies_.count(id) != 0; }, deadlineMs);
  // closed_ is never reset, so after a disconnect each call fails at once instead of waiting for
  // its deadline. A reply that came in just before the close is not used either.
  if (!answered || closed_) {
    if (error) *error = method + (closed_ ? ": the browser closed the connection" : ": no reply in time");
    return false;
  }
  const QJsonObject reply = replies_[id];
  replies_.erase(id);
  if (reply.contains("error")) {
    if (error) *error = method + ": " + reply.value("error").toObject().value("message").toString();
    return false;
  }
  if (result) *result = reply.value("result").toObject();
  return true;
}

// Gives only the params of each match, oldest first. An empty session matches the events of all
// pages.
std::vector<QJsonObject> DevToolsClient::events(const QString& method, const QString& session) const {
  std::vector<QJsonObject> out;
  for (const QJsonObject& e : events_) {
    if (e.value("method").toString() != method) continue;
    if (!session.isEmpty() && e.value("sessionId").toString() != session) continue;
    out.push_back(e.value("params").toObject());
  }
  return out;
}

// Creating a target only yields its id; attaching gives the session. With flatten, the session id
// stands at the top level of each message, where call() writes it and events() looks for it.
QString DevToolsClient::newPage(QString* error) {
  QJsonObject r;
  if (!call("Target.createTarget", {{"url", "about:blank"}}, QString(), &r, error)) return QString();
  const QString target = r.value("targetId").toString();
  if (!call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, QString(), &r, error)) {
    return QString();
  }
  return r.value("sessionId").toString();
}

bool DevToolsClient::evaluate(const QString& session, const QString& expression, QJsonValue* value,
                              QString* error) {
  QJsonObject r;
  // returnByValue brings the value itself as JSON instead of a handle to an object in the page.
  const QJsonObject params{{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}};
  if (!call("Runtime.evaluate", params, session, &r, error)) return false;
  // A script that throws still gets a normal reply, so call() succeeds and the exception has to be
  // looked for here. A thrown value without a description falls back to the general text.
  if (r.contains("exceptionDetails")) {
    const QJsonObject d = r.value("exceptionDetails").toObject();
    if (error) {
      const QString text = d.value("text").toString();
      *error = "script error: " + d.value("exception").toObject().value("description").toString(text);
    }
    return false;
  }
  if (value) *value = r.value("result").toObject().value("value");
  return true;
}

// Looks at least once, and treats a script error as "not yet", since the page may still be
// loading. lastError can keep the text of an earlier look after success, so read it only on false.
bool DevToolsClient::waitUntil(const QString& session, const QString& condition, int deadlineMs, QString* lastError) {
  QDeadlineTimer deadline(deadlineMs);
  for (;;) {
    QJsonValue v;
    QString error;
    // The !! turns any value into a real boolean: a condition giving 2 becomes true, whereas
    // toBool() on the number 2 would be false.
    if (evaluate(session, "!!(" + condition + ")", &v, &error) && v.toBool()) return true;
    if (lastError) *lastError = error.isEmpty() ? "not yet: " + condition : error;
    if (deadline.hasExpired()) return false;
    // Give the page a moment between looks; the loop keeps serving messages.
    spin([] { return false; }, 25);
  }
}
