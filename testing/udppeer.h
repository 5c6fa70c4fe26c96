// The UDP far end of tests, on 127.0.0.1 and a port the system picks.
// UdpTestPeer hands each datagram it receives, with its sender, to a handler
// on the peer's thread; the handler answers through Reply or a socket of its
// own. UdpPlainPeer is driven by the test itself: it waits for one datagram
// at a time and answers whom it likes.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class UdpPlainPeer {
 public:
  UdpPlainPeer();
  ~UdpPlainPeer();
  UdpPlainPeer(const UdpPlainPeer&) = delete;
  UdpPlainPeer& operator=(const UdpPlainPeer&) = delete;

  int port() const { return port_; }
  // One datagram, empty after 10 s without one; its sender goes to `from`
  // (may be null) and becomes the one Reply answers.
  std::vector<uint8_t> Receive(sockaddr_in* from = nullptr);
  void SendTo(const sockaddr_in& to, const void* bytes, size_t n) const;
  // Sends to the sender of the last datagram received (or set).
  void Reply(const std::vector<uint8_t>& bytes) const;
  const sockaddr_in& lastSender() const { return last_; }
  void setLastSender(const sockaddr_in& to) { last_ = to; }
  // Closes the socket, freeing its port for someone else.
  void Close();

 private:
  int fd_ = -1;
  int port_ = 0;
  sockaddr_in last_{};
};

class UdpTestPeer {
 public:
  using Handler = std::function<void(UdpTestPeer& peer, const std::vector<uint8_t>& datagram, const sockaddr_in& from)>;
  // On 127.0.0.1 and the port given, or on one the system picks (0). With
  // a shared address (such as the loopback broadcast address 127.255.255.255)
  // several peers may listen on one port.
  explicit UdpTestPeer(Handler handler, int port = 0, const char* sharedAddress = nullptr);
  ~UdpTestPeer();
  UdpTestPeer(const UdpTestPeer&) = delete;
  UdpTestPeer& operator=(const UdpTestPeer&) = delete;

  int Port() const { return port_; }
  // False when the port could not be bound.
  bool IsOpen() const { return fd_ >= 0; }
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
