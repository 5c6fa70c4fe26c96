// A loopback port whose connects never complete, as a unit that drops SYNs:
// a listener whose one-place queue is filled at once and never drained, so
// the system drops every further SYN and a connect waits out its time-out.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

class StuckConnectPort {
 public:
  StuckConnectPort() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 0) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    // Connects that fill the queue (and a spare); they are never accepted.
    for (int i = 0; i < 3; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      }
      fillers_.push_back(fd);
    }
  }
  ~StuckConnectPort() {
    for (int fd : fillers_) close(fd);
    if (listener_ >= 0) close(listener_);
  }
  StuckConnectPort(const StuckConnectPort&) = delete;
  StuckConnectPort& operator=(const StuckConnectPort&) = delete;

  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};
