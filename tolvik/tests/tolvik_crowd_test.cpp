// The utility's server gateway against crowds of clients without the
// password: a thousand from fifty loopback addresses cannot keep the
// operator out, and a recorded login replayed by clients from two hundred
// addresses is not accepted. QV_GATEWAY_CROWD_SECONDS sets how long each
// crowd stays (10 s unless set; the operator tries every 5 s); the replay
// runs only for the QV_GATEWAY_REPLAY_SECONDS it is given.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "testing/eventually.h"
#include "testing/srvgwcrowd.h"
#include "tolvik/tests/gateway_fixture.h"

namespace {

using namespace gatewaytest;

int secondsFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

int threadsOfTheProcess() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  return n;
}

const uint8_t kRead[] = {3, 0, 0, 0, 1};

// Logged-in clients asking for a relayed read every half second until
// told to stop; every answer counts, and every failure.
class Members {
 public:
  explicit Members(std::vector<std::unique_ptr<Client>>& clients)
      : thread_([this, &clients] {
          while (!stop_.load()) {
            for (auto& c : clients) ++(c->Ask(kSrvGwTransaction, kRelayedRead).first == kSrvGwDone ? served : failed);
            for (int i = 0; i < 10 && !stop_.load(); ++i) std::this_thread::sleep_for(50ms);
          }
        }) {}
  ~Members() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<int> served{0}, failed{0};

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The operator's try: the runtime's transport connects, logs in and has a
// read relayed; the time it took, or -1 when it failed.
int64_t operatorTry(int port, std::string& why) {
  const auto begin = std::chrono::steady_clock::now();
  auto net = clientNet(port);
  std::unique_ptr<MBResult> r(net->Transaction(1, kRead, sizeof kRead, true, 0));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  why = r ? r->GetErrorText() : "no result";
  return r && r->GetState() == kMBComplete ? took : -1;
}

// A crowd without the password holds every place of a server with the
// usual limits (32 places, 4 an address) while two logged-in members have
// reads relayed; the operator tries every 5 s. Each address of the crowd
// opens a connection a second, just within the server's rate: a crowd
// that opens more burns its own rate and holds less.
class TolvikCrowd : public TolvikServer {
 protected:
  void crowdAgainstTheOperator(int clients, int addresses) {
    const int seconds = secondsFromEnvironment("QV_GATEWAY_CROWD_SECONDS", 10);
    start();
    std::vector<std::unique_ptr<Client>> members;
    for (const char* from : {"127.0.0.200", "127.0.0.201"}) {
      members.push_back(std::make_unique<Client>(port_, from));
      ASSERT_TRUE(logIn(*members.back()));
    }
    // What the first logins made (the salts' cycle among it) exists from
    // here on; the operator has not come yet.
    std::string why;
    host_.Clear();
    const int threadsBefore = threadsOfTheProcess();
    const size_t heapBefore = heapInUse();

    Members relaying(members);
    ServerGatewayCrowd::Options o;
    o.port = port_;
    o.clients = clients;
    o.addresses = addresses;
    o.addressPaceMs = 1050;
    auto crowd = std::make_unique<ServerGatewayCrowd>(o);
    int full = 0;
    for (int i = 0; i < 3000 && full < 32; ++i) {
      full = server_->Connections();
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(full, 32) << "the crowd never held every place";

    const int tries = std::max(2, seconds / 5);
    int within = 0;
    const auto first = std::chrono::steady_clock::now();
    for (int t = 0; t < tries; ++t) {
      std::this_thread::sleep_until(first + std::chrono::seconds(5 * t));
      const int held = server_->Connections();
      const int64_t ms = operatorTry(port_, why);
      within += ms >= 0 && ms <= 2000 ? 1 : 0;
      std::printf("operator try %d: %s %lld ms (%d of 32 places held)\n", t + 1, ms >= 0 ? "in after" : "failed",
                  static_cast<long long>(ms), held);
      if (ms < 0) std::printf("  %s\n", why.c_str());
    }
    const ServerGatewayCrowd::Counts c = crowd->Now();
    std::printf("crowd: %lld connections, %lld closed by the server, %lld salts, %lld refused logins\n",
                static_cast<long long>(c.connects), static_cast<long long>(c.closedByServer),
                static_cast<long long>(c.salts), static_cast<long long>(c.refusals));
    EXPECT_GE(within * 12, tries * 11) << within << " of " << tries << " tries in within 2 s";
    EXPECT_EQ(c.accepted, 0);
    relaying.Stop();
    EXPECT_EQ(relaying.failed.load(), 0);
    EXPECT_GE(relaying.served.load(), 2 * tries);

    crowd.reset();
    // Those waiting for a salt when their clients went have it within a second.
    EXPECT_TRUE(connectionsDropTo(2, 15000)) << server_->Connections();
    host_.Clear();
    // The threads of the connections that went wind down on their own, and
    // give back what they held as they go.
    EXPECT_TRUE(eventually([&] { return threadsOfTheProcess() == threadsBefore; }));
    // What stays is the record of the crowd's addresses, which goes once
    // they have been quiet for the window (TheRecordsOfQuietAddressesGo).
    EXPECT_TRUE(eventually([&] { return heapInUse() < heapBefore + 256 * 1024; }));
    std::printf("threads %d -> %d, heap %zu -> %zu bytes\n", threadsBefore, threadsOfTheProcess(), heapBefore,
                heapInUse());
  }
};

TEST_F(TolvikCrowd, AThousandClientsFromFiftyAddressesCannotKeepTheOperatorOut) { crowdAgainstTheOperator(1000, 50); }

TEST_F(TolvikCrowd, TwoHundredClientsFromTwentyAddressesCannotKeepTheOperatorOut) {
  crowdAgainstTheOperator(200, 20);
}

TEST_F(TolvikServer, ARecordedLoginReplayedFromTwoHundredAddressesIsNotAccepted) {
  const int seconds = secondsFromEnvironment("QV_GATEWAY_REPLAY_SECONDS", 0);
  if (seconds == 0) GTEST_SKIP() << "runs when QV_GATEWAY_REPLAY_SECONDS is set";
  start();
  Client op(port_, "127.0.0.250");
  const std::string salt = op.Salt();
  const Bytes login = Client::Login(salt, "s3cret", "op");
  ASSERT_EQ(op.Ask(kSrvGwAuthorise, login).first, kSrvGwAuthorised);
  ServerGatewayCrowd::Options o;
  o.port = port_;
  o.clients = 400;
  o.addresses = 200;
  o.addressPaceMs = 1050;
  o.recordedSalt = salt;
  o.recordedLogin = login;
  ServerGatewayCrowd crowd(o);
  const auto begin = std::chrono::steady_clock::now();
  for (int s = 60; s <= seconds + 59; s += 60) {
    std::this_thread::sleep_until(begin + std::chrono::seconds(std::min(s, seconds)));
    const ServerGatewayCrowd::Counts c = crowd.Now();
    std::printf("%d s: %lld connections, %lld salts (%lld different), recorded salt seen %lld times, %lld accepted\n",
                std::min(s, seconds), static_cast<long long>(c.connects), static_cast<long long>(c.salts),
                static_cast<long long>(c.distinctSalts), static_cast<long long>(c.recordedSaltSeen),
                static_cast<long long>(c.accepted));
    std::fflush(stdout);
  }
  EXPECT_EQ(crowd.Now().accepted, 0);
}

}  // namespace
