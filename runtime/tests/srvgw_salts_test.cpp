// The server gateway's salts, on the program's clock: a salt that served a
// login does not come back until every salt has served one, so a login
// recorded off the wire is refused however many salts follow; then the
// whole set is free again in a new order; and the line for salts serves
// those that have had fewer first, then the lower rank.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "runtime/tests/srvgw_peer.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"
#include "testing/srvgwcrowd.h"
#include "testing/tcppeer.h"

namespace srvgwsalts {

using Bytes = std::vector<uint8_t>;

struct Frame {
  uint32_t type = 0;
  Bytes payload;
};

// The frames in a stream of bytes as they crossed the wire.
std::vector<Frame> framesOf(const Bytes& bytes) {
  std::vector<Frame> frames;
  auto word = [&bytes](size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  for (size_t at = 0; at + 12 <= bytes.size();) {
    const uint32_t n = word(at + 8);
    if (at + 12 + n > bytes.size()) break;
    frames.push_back({word(at + 4), Bytes(bytes.begin() + static_cast<long>(at) + 12,
                                          bytes.begin() + static_cast<long>(at + 12 + n))});
    at += 12 + n;
  }
  return frames;
}

// A loopback relay in front of a server that keeps every byte each way:
// what an eavesdropper on the wire records.
class WireTap {
 public:
  explicit WireTap(int serverPort) : serverPort_(serverPort), peer_([this](int fd) { relay(fd); }) {}
  int Port() const { return peer_.Port(); }
  std::vector<Frame> ToServer() { return recorded(0); }
  std::vector<Frame> ToClient() { return recorded(1); }

 private:
  std::vector<Frame> recorded(int way) {
    std::lock_guard<std::mutex> g(mutex_);
    return framesOf(bytes_[way]);
  }
  void relay(int client) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopbackAddress(serverPort_);
    if (connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      for (bool open = true; open && poll(p, 2, -1) > 0;) {
        for (int way = 0; way < 2 && open; ++way) {
          if (p[way].revents == 0) continue;
          uint8_t b[4096];
          const ssize_t n = recv(p[way].fd, b, sizeof b, 0);
          open = n > 0 && TcpTestPeer::WriteAll(p[1 - way].fd, b, static_cast<size_t>(n));
          std::lock_guard<std::mutex> g(mutex_);
          if (n > 0) bytes_[way].insert(bytes_[way].end(), b, b + n);
        }
      }
    }
    close(server);
  }

  const int serverPort_;
  std::mutex mutex_;
  Bytes bytes_[2];  // to the server, to the client
  TcpTestPeer peer_;  // last: its threads stop before the rest goes
};

struct Reply {
  uint32_t type = 0;
  Bytes payload;
  std::string Text() const { return payload.empty() ? "" : std::string(payload.begin(), payload.end() - 1); }
};

Reply handle(ServerGatewaySession& s, uint32_t type, const Bytes& payload = {}) {
  Reply r;
  s.Handle(type, payload.data(), static_cast<int32_t>(payload.size()), r.type, r.payload);
  return r;
}

// The runtime's transport logs in through the tap and has a read relayed.
bool logInThrough(int port) {
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  s.user = "op";
  s.password = "s3cret";
  net->SetServer(s);
  const uint8_t read[] = {3, 0, 0, 0, 1};
  std::unique_ptr<MBResult> r(net->Transaction(1, read, sizeof read, true, 0));
  return r && r->GetState() == kMBComplete;
}

TEST(ServerGatewayReplay, ALoginRecordedOffTheWireIsRefusedAfterAWholeCycleOfSalts) {
  FakeClock clock;
  resetServerGatewaySalts();
  qvNet::SetRequestPauseMs(0);
  EmuDeviceSet devices;
  devices.Add(1).SetRegister(0, 0x1234);
  FakeQvNet line;
  serveEmuDevices(line, devices);
  ServerGatewayPeer server(&line, "op", "s3cret");
  std::string salt;
  Bytes login;
  {
    WireTap tap(server.Port());
    ASSERT_TRUE(logInThrough(tap.Port()));
    for (const Frame& f : tap.ToClient())
      if (f.type == kSrvGwSalt) salt = std::string(f.payload.begin(), f.payload.end() - 1);
    for (const Frame& f : tap.ToServer())
      if (f.type == kSrvGwAuthorise) login = f.payload;
  }
  ASSERT_EQ(salt.size(), 4u);
  ASSERT_EQ(login.size(), 19u);  // the digest, "op" and its NUL

  // 65,536 more salts, three to a connection as the server gives them; each
  // connection tries the recorded login on its last.
  std::set<std::string> seen;
  int recordedBack = 0, accepted = 0;
  for (int n = 0; n < 65536;) {
    ServerGatewaySession s(&line, "op", "s3cret");
    for (int k = 0; k < kServerGatewayMaxSalts && n < 65536; ++k, ++n) {
      const std::string next = handle(s, kSrvGwSaltRequest).Text();
      recordedBack += next == salt ? 1 : 0;
      seen.insert(next);
    }
    accepted += handle(s, kSrvGwAuthorise, login).type == kSrvGwAuthorised ? 1 : 0;
  }
  EXPECT_EQ(recordedBack, 0);
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(seen.size(), 65535u);  // every other salt came, and the cycle began again
  EXPECT_EQ(seen.count(salt), 0u);

  // Those salts take more than half an hour at the rate; then on the wire
  // the replay is refused.
  clock.AdvanceMs(65536LL * 1000 / kServerGatewaySaltsPerSecond);
  char text[256] = "";
  std::unique_ptr<SHPSocket> replay(connectSHPSocket("127.0.0.1", server.Port(), text, sizeof text));
  ASSERT_TRUE(replay) << text;
  ASSERT_TRUE(replay->Send(kSrvGwSaltRequest, "", 0, text, sizeof text));
  std::unique_ptr<SHPResult> r(replay->Result(5000));
  ASSERT_EQ(r->GetState(), kSHPComplete);
  EXPECT_EQ(r->GetType(), static_cast<uint32_t>(kSrvGwSalt));
  ASSERT_TRUE(replay->Send(kSrvGwAuthorise, login.data(), static_cast<int32_t>(login.size()), text, sizeof text));
  r.reset(replay->Result(5000));
  ASSERT_EQ(r->GetState(), kSHPComplete);
  EXPECT_EQ(r->GetType(), static_cast<uint32_t>(kSrvGwRefused));
  EXPECT_STREQ(reinterpret_cast<const char*>(r->Data()), "Wrong Password.");
  replay.reset();
  qvNet::SetRequestPauseMs(20);
}

// Logins spend the salts: a salt that served one is not issued again until
// every salt has served one, so the salt of a recorded login stays away
// for the 65,535 logins after it; then the whole set is free again in a new
// order (the log and the session's notes say so once), and the runtime's
// transport logs in as before.
TEST(ServerGatewaySalts, AfterEverySaltHasServedALoginTheWholeSetIsFreeAgainInANewOrder) {
  resetServerGatewaySalts();
  LogCapture capture;
  FakeQvNet net;
  std::vector<std::string> firstSet;  // the salts of the logins, in order
  Bytes recorded;                     // the first login, off the wire
  int notes = 0, recordedBack = 0, replayed = 0;
  for (int i = 0; i < 65536; ++i) {
    ServerGatewaySession s(&net, "op", "pw");
    const std::string salt = handle(s, kSrvGwSaltRequest).Text();
    recordedBack += i > 0 && salt == firstSet[0] ? 1 : 0;
    firstSet.push_back(salt);
    const Bytes login = ServerGatewayCrowd::Login(salt, "pw", "op");
    ASSERT_EQ(handle(s, kSrvGwAuthorise, login).type, static_cast<uint32_t>(kSrvGwAuthorised)) << i;
    if (i == 0) recorded = login;
    notes += static_cast<int>(s.TakeNotes().size());
    if (i % 8192 == 4096) {
      // The recorded login replayed now and then, on a salt of its own.
      ServerGatewaySession replay(&net, "op", "pw");
      recordedBack += handle(replay, kSrvGwSaltRequest).Text() == firstSet[0] ? 1 : 0;
      replayed += handle(replay, kSrvGwAuthorise, recorded).type == kSrvGwAuthorised ? 1 : 0;
    }
    if (i == 65534) {
      EXPECT_EQ(notes, 0);
    }
  }
  EXPECT_EQ(recordedBack, 0);
  EXPECT_EQ(replayed, 0);
  EXPECT_EQ(std::set<std::string>(firstSet.begin(), firstSet.end()).size(), 65536u);
  EXPECT_EQ(notes, 1);  // the login that used up the set
  const std::string renewed = "Every one of the 65536 salts has served a login: the whole set is free again";
  EXPECT_TRUE(capture->WaitFor(renewed));

  // The new set, in an order of its own.
  std::vector<std::string> next;
  for (int i = 0; i < 64; ++i) {
    ServerGatewaySession s(&net, "op", "pw");
    next.push_back(handle(s, kSrvGwSaltRequest).Text());
    ASSERT_EQ(next.back().size(), 4u);
  }
  EXPECT_NE(next, std::vector<std::string>(firstSet.begin(), firstSet.begin() + 64));

  qvNet::SetRequestPauseMs(0);
  EmuDeviceSet devices;
  devices.Add(1).SetRegister(0, 0x1234);
  FakeQvNet line;
  serveEmuDevices(line, devices);
  ServerGatewayPeer server(&line, "op", "s3cret");
  EXPECT_TRUE(logInThrough(server.Port()));
  qvNet::SetRequestPauseMs(20);
  EXPECT_FALSE(capture->WaitFor(renewed, 2, 200));  // said once
}

bool waitUntil(const std::function<bool()>& holds) {
  for (int i = 0; i < 5000; ++i) {
    if (holds()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return holds();
}

// With the burst spent, one salt leaves each 32 ms: to the waiting request
// that has had the fewest salts, among those the lowest rank, among those
// the first to ask, whatever order they came in.
TEST(ServerGatewaySalts, TheLineServesFewerSaltsHadFirstThenTheLowerRank) {
  FakeClock clock;
  resetServerGatewaySalts();
  std::string note;
  while (awaitServerGatewaySaltTurn(0, clock.MonotonicMs(), nullptr, note)) {
  }
  struct Waiter {
    int32_t had, rank;
  };
  const Waiter waiters[] = {{1, 0}, {0, 50}, {0, 50}, {0, 1}, {0, 7}};
  const std::vector<int> expected = {3, 4, 1, 2, 0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&, i] {
      std::string mine;
      const Waiter& w = waiters[i];
      if (!awaitServerGatewaySaltTurn(w.had, clock.MonotonicMs() + 600000, &stop, mine, w.rank)) return;
      std::lock_guard<std::mutex> g(mutex);
      order.push_back(i);
    });
    EXPECT_TRUE(waitUntil([i] { return serverGatewaySaltRequestsWaiting() == i + 1; })) << i;
  }
  for (size_t served = 1; served <= 5; ++served) {
    clock.AdvanceMs(32);  // one salt's worth
    // The waiter served has told who it is before the next salt goes.
    EXPECT_TRUE(waitUntil([&] {
      std::lock_guard<std::mutex> g(mutex);
      return order.size() == served;
    })) << served;
  }
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, expected);
}

}  // namespace srvgwsalts
