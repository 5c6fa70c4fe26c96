// TcpTestPeer: a loopback TCP listener that plays the far end in tests.
// Each accepted connection runs the handler on a thread of its own; when
// the handler returns the connection is closed.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// 127.0.0.1 and the port.
sockaddr_in loopbackAddress(int port);

class TcpTestPeer {
 public:
  using Handler = std::function<void(int fd)>;
  // Listens on 127.0.0.1 with a port chosen by the system, or on the port
  // given (to come back on a port a test closed).
  explicit TcpTestPeer(Handler handler, int port = 0);
  ~TcpTestPeer();
  TcpTestPeer(const TcpTestPeer&) = delete;
  TcpTestPeer& operator=(const TcpTestPeer&) = delete;

  int Port() const { return port_; }
  sockaddr_in Address() const;

  static bool ReadExact(int fd, void* bytes, size_t n);
  static bool WriteAll(int fd, const void* bytes, size_t n);
  // Makes the close after the handler a reset instead of an orderly end.
  static void ResetOnClose(int fd);

 private:
  void acceptLoop();

  Handler handler_;
  int listenFd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<int> open_;
  std::vector<std::thread> connections_;
};
