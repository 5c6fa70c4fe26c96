// A small HTTP/1.1 server on 127.0.0.1 for client tests: one thread per
// connection, keep-alive, replies chosen by path.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Turns raw bytes from loopback clients into Request values, passes them to the test's handler and
// plays back the Reply, including faults such as silence, a dropped connection or a slow body. The
// constructor starts an accept thread, which gives each accepted connection a thread running
// serve(); that loops over readRequest(), the handler and the send until the client leaves or a
// reply ends it. These threads share the last request under m_, an atomic count and a stop pipe.
// The destructor writes to that pipe to wake them, then joins them, so the handler and what it
// uses must outlive the server.
class HttpTestServer {
 public:
  struct Request {
    std::string method, path, headers, body;
  };
  struct Reply {
    int status = 200;
    std::string body;
    bool silent = false;  // accept the request and never answer
    bool drop = false;    // close the connection without an answer
    int trickleMs = 0;    // > 0: the body goes out one byte per trickleMs
    std::string contentType = "application/json";
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is 0, so the system picks a free one and getsockname reads it back.
    // If a call here fails, port() stays 0 and no thread starts.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    if (pipe(stop_) != 0) return;
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~HttpTestServer() {
    // No thread reads this byte, so the pipe stays readable and one write wakes each poll on it,
    // present or later.
    if (stop_[1] >= 0 && write(stop_[1], "x", 1) < 0) {
    }
    // The acceptor goes first: it alone adds to connections_, so the vector cannot change during
    // the loop below.
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : connections_) t.join();
    close(listen_);
    if (stop_[0] >= 0) close(stop_[0]);
    if (stop_[1] >= 0) close(stop_[1]);
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  int requestCount() const { return count_.load(); }
  Request last() {
    std::lock_guard<std::mutex> l(m_);
    return last_;
  }

 private:
  // Waits for fd or the stop pipe; false when stopping.
  bool waitFor(int fd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (poll(p, 2, -1) < 0) {
    }
    // Stopping wins even when fd is readable too.
    return p[1].revents == 0;
  }

  void acceptLoop() {
    while (waitFor(listen_)) {
      int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) connections_.emplace_back([this, c] { serve(c); });
    }
  }

  bool readRequest(int c, std::string& pending, Request& req) {
    size_t end;
    // Bytes left from the previous request on this connection may already hold the next head, so
    // the search comes before reading.
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      if (!readMore(c, pending)) return false;
      // Not HTTP (a TLS hello, for one): drop the connection.
      if (pending[0] < 'A' || pending[0] > 'Z') return false;
    }
    // Keeps the last header's own line end, so a search for "\r\n" also ends that header's value.
    std::string head = pending.substr(0, end + 2);
    pending.erase(0, end + 4);
    size_t sp1 = head.find(' ');
    size_t sp2 = head.find(' ', sp1 + 1);
    req.method = head.substr(0, sp1);
    req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    req.headers = head;
    size_t length = 0;
    size_t cl = head.find("Content-Length: ");
    if (cl != std::string::npos) length = std::stoul(head.substr(cl + 16));
    while (pending.size() < length) {
      if (!readMore(c, pending)) return false;
    }
    req.body = pending.substr(0, length);
    pending.erase(0, length);
    return true;
  }

  bool readMore(int c, std::string& pending) {
    if (!waitFor(c)) return false;
    char buf[65536];
    ssize_t n = recv(c, buf, sizeof buf, 0);
    if (n <= 0) return false;
    pending.append(buf, static_cast<size_t>(n));
    return true;
  }

  void serve(int c) {
    std::string pending;
    Request req;
    while (readRequest(c, pending, req)) {
      {
        // Recorded before the handler runs, so silent and dropped requests count too; last_ is set
        // before the count rises.
        std::lock_guard<std::mutex> l(m_);
        last_ = req;
      }
      ++count_;
      Reply reply = handler_(req);
      if (reply.silent) {
        // Holds the connection open, unanswered, until the server is destroyed.
        waitFor(stop_[0]);
        break;
      }
      if (reply.drop) break;
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                        std::to_string(reply.body.size()) + "\r\nContent-Type: " + reply.contentType + "\r\n\r\n" +
                        reply.body;
      if (reply.trickleMs > 0) {
        if (!trickle(c, out, out.size() - reply.body.size(), reply.trickleMs)) break;
        continue;
      }
      if (!sendAll(c, out.data(), out.size())) break;
    }
    close(c);
  }

  static bool sendAll(int c, const char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
      // With MSG_NOSIGNAL a client that has gone gives an error here instead of a SIGPIPE that
      // would end the test program.
      ssize_t n = send(c, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Sends the head at once and the rest a byte at a time, until the client
  // goes away or the server stops.
  bool trickle(int c, const std::string& out, size_t head, int pauseMs) {
    if (!sendAll(c, out.data(), head)) return false;
    for (size_t i = head; i < out.size(); ++i) {
      pollfd p{stop_[0], POLLIN, 0};
      // The poll doubles as the pause: 0 means the time ran out without a stop. A 100-byte body at
      // 50 ms takes about 5 s.
      if (poll(&p, 1, pauseMs) != 0) return false;
      if (!sendAll(c, out.data() + i, 1)) return false;
    }
    return true;
  }

  // Runs on the connection threads without m_ held, so calls may overlap when several clients are
  // connected.
  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  std::atomic<int> count_{0};
  std::mutex m_;
  Request last_;
};
