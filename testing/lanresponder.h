// A LAN-discovery responder on loopback: it listens on the loopback
// broadcast address 127.255.255.255 and a port (several responders may
// share one) and answers each datagram from its own loopback address (for
// example 127.0.0.2) and a port (by default the one it listens on), after
// a delay if told. Nothing it sends leaves the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char kLoopbackBroadcast[] = "127.255.255.255";

class UdpTestPeer;

// A port of the loopback broadcast address that no socket held when it was
// taken, kept while the holder lives: the responders of one test program
// share it, and neither another program nor a second test run is given it.
// Tests point the finders at it through the key store.
class LanPortHolder {
 public:
  LanPortHolder();
  ~LanPortHolder();
  LanPortHolder(const LanPortHolder&) = delete;
  LanPortHolder& operator=(const LanPortHolder&) = delete;

  int port() const { return port_; }
  // False when no port could be taken.
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class LanResponder {
 public:
  LanResponder(int port, const std::string& ownAddress, std::vector<uint8_t> answer, int delayMs = 0,
               int answerPort = 0);
  ~LanResponder();
  LanResponder(const LanResponder&) = delete;
  LanResponder& operator=(const LanResponder&) = delete;

  // False when a socket could not be bound.
  bool IsOpen() const;
  int32_t Probes();
  std::vector<uint8_t> LastProbe();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<UdpTestPeer> listener_;
};
