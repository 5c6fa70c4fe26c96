// The server gateway of the utility, served over the utility's own
// transport to the libmodbus Modbus/TCP server: the runtime's client logs
// in and relays, and hostile loopback clients try what an attacker would
// (split and trickled frames, replayed logins, floods, impossible headers).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/md5hash.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "runtime/srvgwproto.h"
#include "testing/fakes/logcapture.h"
#include "testing/modbusserver.h"
#include "testing/tcppeer.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

class Host : public MBServerParent {
 public:
  explicit Host(TolvikComm& comm) : comm_(comm) {}
  MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t address) override {
    return comm_.Transact(pdu, length, address);
  }
  void Log(const char* text) override {
    std::lock_guard<std::mutex> g(mutex_);
    lines_.push_back(text);
    cv_.notify_all();
  }
  bool WaitFor(const std::string& part, int ms = 5000) {
    std::unique_lock<std::mutex> g(mutex_);
    return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return holds(part); });
  }
  bool Holds(const std::string& part) {
    std::lock_guard<std::mutex> g(mutex_);
    return holds(part);
  }
  std::string All() {
    std::lock_guard<std::mutex> g(mutex_);
    std::string all;
    for (auto& l : lines_) all += l + "|";
    return all;
  }

 private:
  bool holds(const std::string& part) {
    for (auto& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  TolvikComm& comm_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// A raw loopback client that writes frames as it likes and reads replies.
class Client {
 public:
  // from: the loopback address to connect from (127.0.0.2 and so on are
  // all this machine), so that one test plays several peers.
  explicit Client(int port, const char* from = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopbackAddress(port);
    sockaddr_in local = loopbackAddress(0);
    const bool bound =
        from == nullptr || (inet_pton(AF_INET, from, &local.sin_addr) == 1 &&
                            bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0);
    if (!bound || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  static Bytes frame(uint32_t type, const Bytes& payload, int32_t length = -1) {
    Bytes f(12);
    const uint32_t words[3] = {0x76E6D291u, type,
                               static_cast<uint32_t>(length >= 0 ? length : static_cast<int32_t>(payload.size()))};
    for (int w = 0; w < 3; ++w)
      for (int b = 0; b < 4; ++b) f[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
  }
  void Raw(const Bytes& bytes) { TcpTestPeer::WriteAll(fd_, bytes.data(), bytes.size()); }
  void Send(uint32_t type, const Bytes& payload = {}) { Raw(frame(type, payload)); }
  // The next frame: its type and payload; type 0 when none came in time or
  // the connection ended.
  std::pair<uint32_t, Bytes> Read(int ms = 5000) {
    uint8_t h[12];
    if (!readExact(h, 12, ms)) return {0, {}};
    const uint32_t type = h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
    const uint32_t n = h[8] | h[9] << 8 | h[10] << 16 | static_cast<uint32_t>(h[11]) << 24;
    Bytes p(n);
    if (n > 0 && !readExact(p.data(), n, ms)) return {0, {}};
    return {type, p};
  }
  static std::string Text(const Bytes& p) { return p.empty() ? "" : std::string(p.begin(), p.end() - 1); }
  // True when the server closed the connection within ms.
  bool ClosedWithin(int ms) {
    pollfd p{fd_, POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (poll(&p, 1, 50) > 0) {
        uint8_t b[256];
        const ssize_t n = recv(fd_, b, sizeof b, 0);
        if (n <= 0) return true;
      }
    }
    return false;
  }
  std::string Salt() {
    Send(kSrvGwSaltRequest);
    auto r = Read();
    return r.first == kSrvGwSalt ? Text(r.second) : "";
  }
  static Bytes Login(const std::string& salt, const std::string& password, const std::string& user) {
    std::unique_ptr<Hash> h(newMD5Hash((salt + password).c_str()));
    Bytes p(h->Data(), h->Data() + 16);
    p.insert(p.end(), user.begin(), user.end());
    p.push_back(0);
    return p;
  }
  std::pair<uint32_t, Bytes> Ask(uint32_t type, const Bytes& payload) {
    Send(type, payload);
    return Read();
  }

 private:
  bool readExact(uint8_t* p, size_t n, int ms) {
    size_t got = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t r = recv(fd_, p + got, n - got, 0);
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  }
  int fd_ = -1;
};

class TolvikServer : public ::testing::Test {
 protected:
  void SetUp() override {
    qvNet::SetRequestPauseMs(0);
    ASSERT_TRUE(modbus_.IsValid());
    comm_.SetGateway("127.0.0.1", modbus_.Port());
    comm_.SetKind(kTolvikGateway);
  }
  void TearDown() override {
    if (server_) server_->Stop();
    comm_.CloseAll();
    qvNet::SetRequestPauseMs(20);
  }
  void start(const ServerGatewayLimits& limits = ServerGatewayLimits()) {
    server_.reset(newMBServer(&host_, limits));
    ServerGatewaySettings s;
    s.port = 0;
    std::strcpy(s.user, "op");
    std::strcpy(s.password, "s3cret");
    ASSERT_TRUE(server_->Start(s)) << host_.All();
    port_ = server_->ListeningPort();
  }
  bool logIn(Client& c) {
    const std::string salt = c.Salt();
    return c.Ask(kSrvGwAuthorise, Client::Login(salt, "s3cret", "op")).first == kSrvGwAuthorised;
  }
  bool connectionsDropTo(int n) {
    for (int i = 0; i < 200; ++i) {
      if (server_->Connections() == n) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  ModbusTestServer modbus_;
  TolvikComm comm_;
  Host host_{comm_};
  std::unique_ptr<MBServer> server_;
  int port_ = 0;
};

std::unique_ptr<ServerGatewayNet> clientNet(int port, const char* password = "s3cret") {
  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  s.user = "op";
  s.password = password;
  net->SetServer(s);
  return net;
}

TEST_F(TolvikServer, TheRuntimesTransportLogsInAndRelaysReadsAndWrites) {
  LogCapture capture;
  start();
  EXPECT_TRUE(host_.WaitFor("Listening on (port=" + std::to_string(port_) + ", user=op, password=********)"));
  auto net = clientNet(port_);
  const Bytes write = {16, 0, 5, 0, 2, 4, 0x12, 0x34, 0x56, 0x78};
  std::unique_ptr<MBResult> w(net->Transaction(1, write.data(), 10, true, 0));
  ASSERT_EQ(w->GetState(), kMBComplete) << w->GetErrorText();
  EXPECT_EQ(modbus_.HoldingRegister(5), 0x1234);
  EXPECT_EQ(modbus_.HoldingRegister(6), 0x5678);
  const Bytes read = {3, 0, 5, 0, 2};
  std::unique_ptr<MBResult> r(net->Transaction(1, read.data(), 5, true, 0));
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(Bytes(r->GetPdu(), r->GetPdu() + r->GetPduLength()), (Bytes{3, 4, 0x12, 0x34, 0x56, 0x78}));
  EXPECT_TRUE(host_.Holds("New connction From:127.0.0.1:"));

  auto wrong = clientNet(port_, "guess");
  std::unique_ptr<MBResult> refused(wrong->Transaction(1, read.data(), 5, true, 0));
  EXPECT_NE(std::string(refused->GetErrorText()).find("Wrong Password."), std::string::npos);
  EXPECT_FALSE(host_.Holds("s3cret"));
  EXPECT_FALSE(capture->Contains("s3cret"));
  EXPECT_FALSE(capture->Contains("guess"));
}

TEST_F(TolvikServer, EachMessageIsAnsweredAsTheProtocolSays) {
  start();
  Client c(port_);
  struct Case {
    uint32_t type;
    Bytes payload;
    uint32_t reply;
    std::string text;
  };
  const std::vector<Case> before = {
      {kSrvGwAuthorise, Client::Login("0000", "s3cret", "op"), 203, "No salt."},
      {kSrvGwTransaction, {7, 0, 0, 0, 1, 3, 0, 0, 0, 1}, 2004, "Not authorised."},
      {kSrvGwTransaction, {7, 0, 0, 0, 1}, 2004, "Transaction format error."},
      {500, {}, 99, "Unknown Server Gateway Command:500"},
  };
  for (const Case& k : before) {
    auto r = c.Ask(k.type, k.payload);
    EXPECT_EQ(r.first, k.reply) << k.type;
    EXPECT_EQ(Client::Text(r.second), k.text);
  }
  std::string salt = c.Salt();
  ASSERT_EQ(salt.size(), 4u);
  EXPECT_EQ(Client::Text(c.Ask(kSrvGwAuthorise, Bytes(16, 0)).second), "Authorization format error.");
  EXPECT_EQ(Client::Text(c.Ask(kSrvGwAuthorise, Client::Login(c.Salt(), "s3cret", "OP")).second), "Unknown User.");
  EXPECT_EQ(Client::Text(c.Ask(kSrvGwAuthorise, Client::Login(c.Salt(), "s3creT", "op")).second),
            "Wrong Password.");
  auto refused = c.Ask(kSrvGwSaltRequest, {});
  EXPECT_EQ(Client::Text(refused.second), "Too many salt requests.");
  EXPECT_TRUE(c.ClosedWithin(2000));

  Client d(port_);
  ASSERT_TRUE(logIn(d));
  Bytes big = {7, 0, 0, 0, 1, 3};
  big.resize(5 + 254, 0);
  auto tooLong = d.Ask(kSrvGwTransaction, big);
  EXPECT_EQ(tooLong.first, 2004u);
  EXPECT_EQ(Client::Text(tooLong.second), "Transaction format error.");
  auto done = d.Ask(kSrvGwTransaction, {7, 0, 0, 0, 0, 3, 0, 2, 0, 1});  // address 0: the device address
  EXPECT_EQ(done.first, 2001u);
  EXPECT_EQ(done.second, (Bytes{1, 3, 2, 0, 20}));  // unit id of the gateway reply, then the PDU
}

TEST_F(TolvikServer, AFrameIsReadWholeHoweverItsBytesArrive) {
  start();
  Client c(port_);
  const Bytes salt = Client::frame(kSrvGwSaltRequest, {});
  c.Raw(Bytes(salt.begin(), salt.begin() + 6));
  std::this_thread::sleep_for(700ms);  // past the old 500 ms poll
  c.Raw(Bytes(salt.begin() + 6, salt.end()));
  auto r = c.Read();
  EXPECT_EQ(r.first, kSrvGwSalt);

  const Bytes seven = Client::frame(7, {kSrvGwSaltRequest & 0xFF, 0, 0, 0});
  c.Raw(Bytes(seven.begin(), seven.begin() + 12));
  std::this_thread::sleep_for(700ms);
  c.Raw(Bytes(seven.begin() + 12, seven.end()));
  auto unknown = c.Read();
  EXPECT_EQ(unknown.first, 99u);
  EXPECT_EQ(Client::Text(unknown.second), "Unknown Server Gateway Command:7");
  // The late payload was not taken for a request of its own: the next reply
  // is the answer to the next request.
  EXPECT_EQ(c.Ask(500, {}).first, 99u);
  EXPECT_EQ(c.Read(300).first, 0u);
}

TEST_F(TolvikServer, ARecordedLoginCannotBeReplayed) {
  start();
  Client a(port_);
  const std::string saltA = a.Salt();
  const Bytes recorded = Client::Login(saltA, "s3cret", "op");
  EXPECT_EQ(a.Ask(kSrvGwAuthorise, recorded).first, kSrvGwAuthorised);
  // The same digest again on the same connection: its salt is spent.
  EXPECT_EQ(Client::Text(a.Ask(kSrvGwAuthorise, recorded).second), "No salt.");
  // Another connection asking for salts never meets the recorded one.
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    Client b(port_);
    for (int k = 0; k < kServerGatewayMaxSalts; ++k) {
      const std::string s = b.Salt();
      EXPECT_NE(s, saltA);
      seen.insert(s);
    }
    EXPECT_EQ(Client::Text(b.Ask(kSrvGwAuthorise, recorded).second), "Wrong Password.");
    EXPECT_EQ(b.Ask(kSrvGwSaltRequest, {}).first, kSrvGwRefused);
  }
  EXPECT_EQ(seen.size(), 5u * kServerGatewayMaxSalts);
}

TEST_F(TolvikServer, NewConnectionsOfOnePeerAreRateLimitedAndFailedLoginsNameThePeer) {
  ServerGatewayLimits l;
  l.peerConnections = 3;
  start(l);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<Client>(port_));
  for (auto& c : clients) EXPECT_EQ(c->Salt().size(), 4u);
  Client fourth(port_);
  EXPECT_TRUE(fourth.ClosedWithin(2000));
  EXPECT_TRUE(host_.WaitFor("Too many new connections from 127.0.0.1"));
  // Five refused logins over the three connections.
  int failed = 1;
  for (auto& c : clients) {
    for (int k = 0; k < 2 && failed <= 5; ++k, ++failed) {
      c->Ask(kSrvGwAuthorise, Client::Login(c->Salt(), "guess", "op"));
    }
  }
  EXPECT_TRUE(host_.WaitFor("5 failed logins from 127.0.0.1"));
  EXPECT_FALSE(host_.Holds("guess"));
}

TEST_F(TolvikServer, ConnectionsAreCappedAndThoseThatCloseLeaveTheList) {
  ServerGatewayLimits l;
  l.maxConnections = 2;
  start(l);
  auto a = std::make_unique<Client>(port_);
  Client b(port_);
  EXPECT_EQ(a->Salt().size(), 4u);
  EXPECT_EQ(b.Salt().size(), 4u);
  Client c(port_);
  EXPECT_TRUE(c.ClosedWithin(2000));
  EXPECT_TRUE(host_.WaitFor("Connection limit (2) reached"));
  EXPECT_EQ(server_->Connections(), 2);
  a.reset();
  EXPECT_TRUE(connectionsDropTo(1));
  EXPECT_TRUE(host_.WaitFor("Receive Closed."));
  Client d(port_);
  EXPECT_EQ(d.Salt().size(), 4u);
  server_->Stop();  // stopping drops the rest
  EXPECT_TRUE(d.ClosedWithin(2000));
  EXPECT_TRUE(b.ClosedWithin(2000));
}

TEST_F(TolvikServer, SilentAndTricklingClientsAreClosed) {
  ServerGatewayLimits l;
  l.idleMs = 300;
  l.frameMs = 400;
  start(l);
  Client silent(port_);
  EXPECT_TRUE(silent.ClosedWithin(3000));
  EXPECT_TRUE(host_.WaitFor("closed: Idle for 300 ms"));
  Client trickle(port_);
  const Bytes f = Client::frame(kSrvGwSaltRequest, {});
  bool closed = false;
  for (size_t i = 0; i < f.size() && !closed; ++i) {
    trickle.Raw(Bytes(1, f[i]));
    closed = trickle.ClosedWithin(100);
  }
  EXPECT_TRUE(closed || trickle.ClosedWithin(1000));
  EXPECT_TRUE(host_.WaitFor("Frame not complete in 400 ms"));
}

// A read of holding register 0 of the gateway's device, as a 1001 payload.
const Bytes kRelayedRead = {7, 0, 0, 0, 0, 3, 0, 0, 0, 1};

// One address opening connections and sending requests without the
// password holds no more than its share: another address logs in and is
// served.
TEST_F(TolvikServer, OneAddressWithoutThePasswordCannotKeepAnotherOut) {
  ServerGatewayLimits l;
  l.maxConnections = 6;
  l.peerConnections = 100;  // the rate of new connections is not what this test is about
  start(l);
  std::vector<std::unique_ptr<Client>> hostile;
  int served = 0;
  for (int i = 0; i < 10; ++i) {
    hostile.push_back(std::make_unique<Client>(port_, "127.0.0.2"));
    ASSERT_TRUE(hostile.back()->ok());
    auto r = hostile.back()->Ask(kSrvGwTransaction, kRelayedRead);
    if (r.first == kSrvGwFailed) ++served;
  }
  EXPECT_EQ(served, 4);
  EXPECT_TRUE(host_.WaitFor("Connection limit per address (4) reached: connection from 127.0.0.2:"));
  for (int round = 0; round < 3; ++round) {
    Client other(port_, "127.0.0.3");
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(logIn(other)) << round << " " << host_.All();
    EXPECT_EQ(other.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone) << round;
  }
}

// Before login nothing a client sends keeps its connection: not past the
// login time after opening, nor past the idle time; a logged-in client's
// requests do keep it, and silence beyond the login time costs it nothing.
TEST_F(TolvikServer, RequestsBeforeLoginKeepNoConnectionAlive) {
  struct Case {
    int32_t loginMs;
    int32_t idleMs;
    const char* why;
  };
  const Case cases[] = {{600, 60000, "closed: Not logged in within 600 ms"},
                        {60000, 500, "closed: Idle for 500 ms"}};
  for (const Case& c : cases) {
    ServerGatewayLimits l;
    l.loginMs = c.loginMs;
    l.idleMs = c.idleMs;
    start(l);
    Client hostile(port_);
    Client member(port_, "127.0.0.2");
    ASSERT_TRUE(logIn(member));
    int refused = 0;
    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!closed && std::chrono::steady_clock::now() < until) {
      const auto r = hostile.Ask(kSrvGwTransaction, kRelayedRead);
      closed = r.first == 0;
      if (r.first == kSrvGwFailed && Client::Text(r.second) == "Not authorised.") ++refused;
      EXPECT_EQ(member.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone) << c.why;
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(closed) << c.why;
    EXPECT_GE(refused, 2) << c.why;
    EXPECT_TRUE(host_.WaitFor(c.why)) << host_.All();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(c.loginMs, c.idleMs) / 2));
    EXPECT_EQ(member.Ask(kSrvGwTransaction, kRelayedRead).first, kSrvGwDone) << c.why;
    server_->Stop();
  }
}

TEST_F(TolvikServer, AnImpossibleHeaderIsAnsweredAndEndsTheConnection) {
  start();
  Client c(port_);
  c.Raw(Client::frame(kSrvGwSaltRequest, {}, 2000001));
  auto r = c.Read();
  EXPECT_EQ(r.first, 99u);
  EXPECT_TRUE(c.ClosedWithin(2000));
  EXPECT_TRUE(host_.WaitFor("Bad frame header"));
}

TEST_F(TolvikServer, FourClientsAtOnceShareTheLineWithoutInterleaving) {
  start();
  for (int i = 0; i < 40; ++i) modbus_.SetHoldingRegister(i, static_cast<uint16_t>(1000 + i));
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto net = clientNet(port_);
      for (int i = 0; i < 10; ++i) {
        const int reg = t * 10 + i;
        const Bytes read = {3, 0, static_cast<uint8_t>(reg), 0, 1};
        std::unique_ptr<MBResult> r(net->Transaction(1, read.data(), 5, true, 0));
        if (r && r->GetState() == kMBComplete && r->GetPduLength() == 4 &&
            (r->GetPdu()[2] << 8 | r->GetPdu()[3]) == 1000 + reg)
          ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 40);
  EXPECT_EQ(modbus_.Requests(), 40);
}

TEST_F(TolvikServer, NoPasswordNoServerAndABusyPortIsReported) {
  server_.reset(newMBServer(&host_));
  ServerGatewaySettings s;
  s.port = 0;
  std::strcpy(s.user, "op");
  EXPECT_FALSE(server_->Start(s));
  EXPECT_TRUE(host_.Holds("Error(A password is required) Initializing Listner on port:0"));
  start();
  std::unique_ptr<MBServer> second(newMBServer(&host_));
  s.port = port_;
  std::strcpy(s.password, "x");
  EXPECT_FALSE(second->Start(s));
  EXPECT_TRUE(host_.Holds("Error(bind failed with error 98\n) Initializing Listner on port:" + std::to_string(port_)));
}

}  // namespace
