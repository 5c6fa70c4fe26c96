// The relay's host and port come from the key store, once per process, so
// each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "RemoteQV/cloudsettings.h"
#include "RemoteQV/ncconnect.h"
#include "testing/remote/relaypeer.h"
#include "testing/tempfolder.h"

namespace {

const char kKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\CloudName]\n";

// Exits 0 when the settings read from `store` (none for an empty text) are
// host:port, also after the store changes.
[[noreturn]] void expectInChild(const std::string& store, const std::string& host, int32_t port) {
  TempFolder folder;
  if (!store.empty()) folder.write("keystore.ini", store);
  ::setenv("QV_KEYSTORE", (folder / "keystore.ini").c_str(), 1);
  bool ok = cloudHost() == host && cloudPort() == port;
  folder.write("keystore.ini", std::string(kKey) + "CloudName=sz:other\nCloudPort=sz:1234\n");
  ok = ok && cloudHost() == host && cloudPort() == port;
  std::_Exit(ok ? 0 : 1);
}

TEST(CloudSettings, ReadOnceWithLocalhostAnd8153ByDefault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(expectInChild("", "localhost", 8153), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(expectInChild(std::string(kKey), "localhost", 8153), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(expectInChild(std::string(kKey) + "CloudName=sz:relay.example\nCloudPort=sz:9000\n", "relay.example",
                            9000),
              testing::ExitedWithCode(0), "");
  // A port that is no port keeps the default.
  for (const char* bad : {"CloudPort=sz:0\n", "CloudPort=sz:70000\n", "CloudPort=sz:12ab\n", "CloudPort=dword:9000\n"}) {
    EXPECT_EXIT(expectInChild(std::string(kKey) + bad, "localhost", 8153), testing::ExitedWithCode(0), "") << bad;
  }
}

// Exits 0 when both the ping and the TCP connection went to the port of
// the key store.
[[noreturn]] void connectInChild() {
  RelayPeer relay(RelayAnswer::server(120), [](const PeerCommand&) { return PeerReply::done(); });
  TempFolder folder;
  folder.write("keystore.ini",
               std::string(kKey) + "CloudName=sz:127.0.0.1\nCloudPort=sz:" + std::to_string(relay.Port()) + "\n");
  ::setenv("QV_KEYSTORE", (folder / "keystore.ini").c_str(), 1);
  std::atomic<bool> offline{false};
  NCConnection c;
  char text[256];
  const bool ok = connectNCViaCloud("plant", true, offline, c, text, sizeof text) && relay.Id().Requests() == 1 &&
                  relay.ControllerNames().size() == 1 && c.serverVersion == 120;
  c.socket.release();
  std::_Exit(ok ? 0 : 1);
}

TEST(CloudSettings, ThePortMovesBothThePingAndTheConnection) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(connectInChild(), testing::ExitedWithCode(0), "");
}

}  // namespace
