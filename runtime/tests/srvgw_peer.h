// P4: the server end of the server-gateway protocol on a loopback port,
// lending a transport (a scripted net, or one that serves the emulated
// controllers) to the clients under test. It records the message types of
// every request and reply in the order they crossed the wire.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/shpsocket.h"
#include "qvtoolslib/tcpsocket.h"
#include "runtime/srvgwproto.h"
#include "testing/fakes/runtime/fakeqvnet.h"
#include "testing/p1/emudevice.h"
#include "testing/tcppeer.h"

// A scripted net that answers from the emulated controllers; silent
// devices time out.
inline void serveEmuDevices(FakeQvNet& net, EmuDeviceSet& devices) {
  net.SetResponder([&devices](uint8_t address, const std::vector<uint8_t>& pdu) {
    std::vector<uint8_t> reply;
    if (!devices.Serve(address, pdu.data(), static_cast<int>(pdu.size()), reply)) reply.clear();
    return reply;
  });
}

class ServerGatewayPeer {
 public:
  ServerGatewayPeer(qvNet* net, std::string user, std::string password)
      : net_(net), user_(std::move(user)), password_(std::move(password)),
        peer_([this](int fd) { serve(fd); }) {}

  int Port() const { return peer_.Port(); }
  std::vector<uint32_t> Wire() {
    std::lock_guard<std::mutex> g(mutex_);
    return wire_;
  }
  int Connections() {
    std::lock_guard<std::mutex> g(mutex_);
    return connections_;
  }

 private:
  void serve(int fd) {
    ServerGatewaySession session(net_, user_, password_);
    {
      std::lock_guard<std::mutex> g(mutex_);
      ++connections_;
    }
    ServerGatewayServeOptions options;
    options.observer = [this](uint32_t in, uint32_t out) { record(in, out); };
    serveServerGateway(fd, session, options);
  }
  void record(uint32_t request, uint32_t reply) {
    std::lock_guard<std::mutex> g(mutex_);
    wire_.push_back(request);
    wire_.push_back(reply);
  }

  qvNet* net_;
  const std::string user_, password_;
  std::mutex mutex_;
  std::vector<uint32_t> wire_;
  int connections_ = 0;
  TcpTestPeer peer_;  // last: its threads stop before the rest goes
};
