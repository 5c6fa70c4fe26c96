// The utility's server gateway against a crowd that keeps every place
// young: forty connections a second from eight hundred addresses of four
// /24s, each address at most once in the window, the cap cut to 8. Two
// clients with the password try every 2 s in turn: one from an address of
// its own, one from an address where four silent clients keep reconnecting.
#include <cstdio>

#include "testing/srvgwcrowd.h"
#include "tolvik/tests/gateway_fixture.h"

namespace {

using namespace gatewaytest;

const uint8_t kOperatorRead[] = {3, 0, 0, 0, 1};

// The runtime's transport (from 127.0.0.1) connects, logs in and has a read
// relayed; its error text when it fails.
bool runtimeTry(int port, std::string& why) {
  auto net = clientNet(port);
  std::unique_ptr<MBResult> r(net->Transaction(1, kOperatorRead, sizeof kOperatorRead, true, 0));
  why = r ? r->GetErrorText() : "no result";
  return r && r->GetState() == kMBComplete;
}

// The same by hand from another address.
bool rawTry(int port, const char* from, std::string& why) {
  Client c(port, from);
  const std::string salt = c.Salt();
  if (salt.empty()) {
    why = "no salt";
    return false;
  }
  const auto login = c.Ask(kSrvGwAuthorise, Client::Login(salt, "s3cret", "op"));
  if (login.first != kSrvGwAuthorised) {
    why = "login answered " + std::to_string(login.first) + " " + Client::Text(login.second);
    return false;
  }
  why = "no relayed answer";
  return c.Ask(kSrvGwTransaction, kRelayedRead).first == kSrvGwDone;
}

ServerGatewayCrowd::Options youngCrowd(int port) {
  ServerGatewayCrowd::Options o;
  o.port = port;
  o.clients = 800;
  o.addresses = 800;
  o.firstAddress = 0x10001;  // 127.1.0.1 to 127.1.3.32
  o.connectsPerSecond = 40;
  o.addressPaceMs = 10100;  // once in the server's window of 10 s
  return o;
}

class TolvikYoungCrowd : public TolvikServer {};

TEST_F(TolvikYoungCrowd, FortyASecondFromEightHundredAddressesKeepNeitherOperatorOut) {
  ServerGatewayLimits l;
  l.maxConnections = 8;
  start(l);
  ServerGatewayCrowd::Options s;
  s.port = port_;
  s.clients = 4;
  s.addresses = 1;
  s.firstAddress = 1;  // 127.0.0.1, the runtime transport's address
  s.kinds = ServerGatewayCrowd::Kinds::kHolders;
  ServerGatewayCrowd silent(s);
  ServerGatewayCrowd crowd(youngCrowd(port_));
  int full = 0;
  for (int i = 0; i < 1000 && full < 8; ++i) {
    full = server_->Connections();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(full, 8) << "the crowd never held every place";

  constexpr int kTries = 10;
  int inAlone = 0, inShared = 0;
  std::string why;
  // The silent clients have held their places longer than a login takes.
  const auto first = std::chrono::steady_clock::now() + std::chrono::milliseconds(l.loginGraceMs);
  for (int t = 0; t < 2 * kTries; ++t) {
    std::this_thread::sleep_until(first + std::chrono::seconds(t));
    const bool shared = t % 2 == 1;
    const bool in = shared ? runtimeTry(port_, why) : rawTry(port_, "127.0.0.3", why);
    (shared ? inShared : inAlone) += in ? 1 : 0;
    if (!in) std::printf("try %d from %s failed: %s\n", t / 2 + 1, shared ? "127.0.0.1" : "127.0.0.3", why.c_str());
  }
  const ServerGatewayCrowd::Counts c = crowd.Now();
  std::printf("crowd: %lld connections, %lld closed by the server, %lld salts, %lld refused logins; "
              "silent: %lld connections\n",
              static_cast<long long>(c.connects), static_cast<long long>(c.closedByServer),
              static_cast<long long>(c.salts), static_cast<long long>(c.refusals),
              static_cast<long long>(silent.Now().connects));
  EXPECT_GE(inAlone, kTries - 1) << "from an address of its own";
  EXPECT_GE(inShared, kTries - 1) << "beside four silent clients";
  EXPECT_EQ(c.accepted, 0);
  // Eight places stay younger than 2 s while at least four connects a
  // second replace them: a crowd slowed by a busy machine still does that.
  EXPECT_GE(c.connects, 4 * 2 * kTries);
}

}  // namespace
