// P6: the far ends of the connections to network-controller servers, on
// loopback. IdResponder answers the UDP identification request (i32 1001)
// with the 264-byte reply {i32 1001, char[256] name, i32 version}, or with
// bytes of the test's choosing, or not at all. RelayPeer is the cloud relay:
// UDP identification and TCP on one port; on TCP it takes the raw frame
// 14102 (the controller's name and its NUL) and answers type 1000 {i32
// version}, type 1 (a text), another type, or nothing, then hands the
// connection to a P5 handler. DirectServerPeer is a network-controller
// server: identification and P5 on one port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/remote/shpserverpeer.h"

class UdpTestPeer;

class IdResponder {
 public:
  // On the port given (0: one the system picks).
  explicit IdResponder(int port = 0, std::string name = "P6", int32_t version = 130);
  ~IdResponder();
  IdResponder(const IdResponder&) = delete;
  IdResponder& operator=(const IdResponder&) = delete;

  int Port() const;
  void SetReply(std::string name, int32_t version);
  // Answers with these bytes instead.
  void SetRawReply(std::vector<uint8_t> bytes);
  void SetSilent(bool silent);
  int32_t Requests();

  // The 264-byte reply.
  static std::vector<uint8_t> Reply(const std::string& name, int32_t version);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<UdpTestPeer> udp_;
};

struct RelayAnswer {
  enum class Kind { Server, Error, Other, Silent };
  Kind kind = Kind::Server;
  int32_t version = 130;   // Server
  std::string text;        // Error
  uint32_t type = 7;       // Other
  bool shortServer = false;  // Server: type 1000 with 2 bytes only

  static RelayAnswer server(int32_t version);
  static RelayAnswer error(std::string text);
  static RelayAnswer other(uint32_t type);
  static RelayAnswer silent();
};

class RelayPeer {
 public:
  RelayPeer(RelayAnswer answer, ShpServerPeer::Script script);
  ~RelayPeer();
  RelayPeer(const RelayPeer&) = delete;
  RelayPeer& operator=(const RelayPeer&) = delete;

  int Port() const { return server_->Port(); }
  void SetAnswer(RelayAnswer answer);
  // The names that came in 14102 frames, in order.
  std::vector<std::string> ControllerNames();
  IdResponder& Id() { return *id_; }
  ShpServerPeer& Server() { return *server_; }

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<ShpServerPeer> server_;
  std::unique_ptr<IdResponder> id_;
};

class DirectServerPeer {
 public:
  DirectServerPeer(std::string name, int32_t version, ShpServerPeer::Script script);
  int Port() const { return server_->Port(); }
  IdResponder& Id() { return *id_; }
  ShpServerPeer& Server() { return *server_; }

 private:
  std::unique_ptr<ShpServerPeer> server_;
  std::unique_ptr<IdResponder> id_;
};
