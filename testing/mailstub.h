// P7, the mail web service: takes "POST /mail_itPOST.php" with a form body
// (msg, subject, emailto, emailfrom), records each message and answers
// "OK". On demand it drops the connection without an answer, so that the
// sender sees a failed POST.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/httpserver.h"

class MailStub {
 public:
  struct Message {
    std::string path;
    std::string contentType;
    std::string body;                           // as sent
    std::map<std::string, std::string> fields;  // decoded
  };

  MailStub() : server_([this](const HttpTestServer::Request& r) { return serve(r); }) {}

  int port() const { return server_.port(); }
  // While set, every request gets its connection closed unanswered.
  void SetFailing(bool failing) { failing_.store(failing); }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> l(m_);
    return messages_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> l(m_);
    return messages_.size();
  }

  // Decodes an application/x-www-form-urlencoded body: '+' is a space,
  // "%xx" a byte; a broken escape stays as it is.
  static std::map<std::string, std::string> DecodeForm(const std::string& body) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start <= body.size()) {
      size_t end = body.find('&', start);
      if (end == std::string::npos) end = body.size();
      const std::string pair = body.substr(start, end - start);
      const size_t eq = pair.find('=');
      if (eq != std::string::npos) out[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
      start = end + 1;
    }
    return out;
  }

 private:
  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  static std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
        out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  static std::string header(const std::string& headers, const std::string& name) {
    const size_t at = headers.find(name + ": ");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 2;
    return headers.substr(from, headers.find("\r\n", from) - from);
  }

  HttpTestServer::Reply serve(const HttpTestServer::Request& req) {
    HttpTestServer::Reply reply;
    if (failing_.load()) {
      reply.drop = true;
      return reply;
    }
    if (req.method != "POST" || req.path != "/mail_itPOST.php") {
      reply.status = 404;
      reply.body = "Not Found";
      return reply;
    }
    Message m{req.path, header(req.headers, "Content-Type"), req.body, DecodeForm(req.body)};
    {
      std::lock_guard<std::mutex> l(m_);
      messages_.push_back(std::move(m));
    }
    reply.body = "OK";
    return reply;
  }

  std::atomic<bool> failing_{false};
  std::mutex m_;
  std::vector<Message> messages_;
  HttpTestServer server_;  // last: it stops before the records go
};
