// UdpTestPeer: a loopback UDP socket that plays the far end in tests. Each
// datagram it receives is handed, with its sender, to the handler on the
// peer's thread; the handler answers through Reply or a socket of its own.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class UdpTestPeer {
 public:
  using Handler = std::function<void(UdpTestPeer& peer, const std::vector<uint8_t>& datagram, const sockaddr_in& from)>;
  explicit UdpTestPeer(Handler handler);
  ~UdpTestPeer();
  UdpTestPeer(const UdpTestPeer&) = delete;
  UdpTestPeer& operator=(const UdpTestPeer&) = delete;

  int Port() const { return port_; }
  void Reply(const sockaddr_in& to, const void* bytes, size_t n);
  // Sends from a second socket of another port, as a stranger would.
  static void SendFromElsewhere(const sockaddr_in& to, const void* bytes, size_t n);

 private:
  void loop();

  Handler handler_;
  int fd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::thread thread_;
};
