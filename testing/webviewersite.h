// The viewer web server's side of a compiled web page, on 127.0.0.1: it
// serves the page's files, signs a browser in ("Login" stores the session in
// sessionStorage and goes to the home page), answers "QVPointData",
// "QVSetData", "QVHistData" and "Logout" with scripted replies, serves a
// stand-in for the chart library's loader, and checks each request's hash
// against SHA-256 over the request, a transaction number and the secret.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/httpserver.h"

class WebViewerSite {
 public:
  struct Session {
    long txId = 41;                    // the first transaction number handed out
    std::string secret = "k9-\xc3\xa9t";  // userttt (UTF-8)
    std::string conIx = "7";
  };
  // One request the site saw. For the signed ones: the text the hash
  // covers, the hash, the connection number and the transaction number the
  // hash proves (-1 when none of the next 1000 numbers does).
  struct Seen {
    std::string kind;  // "QVPointData", "QVSetData", "QVHistData", "Logout", "Login" or the file's path
    std::string target;
    std::string signedText;
    std::string hash;
    std::string conIx;
    long tx = -1;
  };
  struct Canned {
    int status = 200;
    std::string body;
    bool silent = false;  // never answer
  };

  // files: name -> bytes. "Login?home=NAME" signs in and opens NAME.htm.
  explicit WebViewerSite(std::map<std::string, std::string> files) : WebViewerSite(std::move(files), Session()) {}
  WebViewerSite(std::map<std::string, std::string> files, Session session);
  ~WebViewerSite();

  int port() const { return server_->port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }
  const Session& session() const { return session_; }
  // The address of the chart loader stand-in.
  std::string chartLoaderAddress() const { return base() + "charts/loader.js"; }

  void setPointReply(Canned reply);
  void setHistReply(std::function<Canned(int graph)> reply);
  void setSetReply(Canned reply);

  std::vector<Seen> seen();
  // The requests of one kind.
  std::vector<Seen> seen(const std::string& kind);
  // Waits until `count` requests of `kind` arrived; false at the deadline.
  bool waitFor(const std::string& kind, size_t count, std::chrono::milliseconds deadline);

  // SHA-256 as 64 lowercase hex digits (OpenSSL).
  static std::string sha256(const std::string& text);

 private:
  HttpTestServer::Reply answer(const HttpTestServer::Request& request);
  Seen signedRequest(const std::string& kind, const std::string& target);
  void record(Seen s);

  std::map<std::string, std::string> files_;
  Session session_;
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  Canned point_{200, "[]"};
  Canned set_{200, "OK"};
  std::function<Canned(int)> hist_;
  std::unique_ptr<HttpTestServer> server_;
};
