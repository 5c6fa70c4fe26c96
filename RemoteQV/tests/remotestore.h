// The one cloud relay of this test process and the key store that points
// the suite at it: the relay's host and port are read once per process, so
// every cloud test talks to this relay and sets its answer and script. The
// store also points LAN discovery at the loopback broadcast address and at
// ports of this process (TestLanPorts), so that neither a running copy of
// the suite nor a second test run meets its probes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "testing/lanresponder.h"
#include "testing/remote/relaypeer.h"
#include "testing/tempfolder.h"

// The LAN-discovery ports of this test process, held while it lives: the
// Linkar and NC-server finders probe the first two; `stranger` is a third
// port for answers that come from elsewhere.
struct TestLanPorts {
  static TestLanPorts& get() {
    static TestLanPorts ports;
    return ports;
  }
  LanPortHolder linkar, nc, stranger;
};

class TestRelay {
 public:
  static TestRelay& get() {
    static TestRelay relay;
    return relay;
  }
  RelayPeer& peer() { return *peer_; }
  // The P5 script of connections that pass the greeting.
  void setScript(ShpServerPeer::Script script) {
    std::lock_guard<std::mutex> g(mutex_);
    script_ = std::move(script);
  }
  // Back to a relay that answers version 130 and replies done.
  void reset() {
    setScript([](const PeerCommand&) { return PeerReply::done(); });
    peer_->SetAnswer(RelayAnswer::server(130));
    peer_->Id().SetReply("P6 relay", 1);
    peer_->Id().SetSilent(false);
  }

 private:
  TestRelay() {
    peer_ = std::make_unique<RelayPeer>(RelayAnswer::server(130), [this](const PeerCommand& c) {
      ShpServerPeer::Script s;
      {
        std::lock_guard<std::mutex> g(mutex_);
        s = script_;
      }
      return s ? s(c) : PeerReply::done();
    });
    folder_.write("keystore.ini",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\CloudName]\n"
                  "CloudName=sz:127.0.0.1\n"
                  "CloudPort=sz:" + std::to_string(peer_->Port()) + "\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LanDiscovery]\n"
                  "BroadcastAddress=sz:" + std::string(kLoopbackBroadcast) + "\n"
                  "LinkarPort=sz:" + std::to_string(TestLanPorts::get().linkar.port()) + "\n"
                  "NcServerPort=sz:" + std::to_string(TestLanPorts::get().nc.port()) + "\n");
    env_ = std::make_unique<ScopedEnv>("QV_KEYSTORE", (folder_ / "keystore.ini").c_str());
  }
  TempFolder folder_;
  std::mutex mutex_;
  ShpServerPeer::Script script_;
  std::unique_ptr<RelayPeer> peer_;
  std::unique_ptr<ScopedEnv> env_;
};
