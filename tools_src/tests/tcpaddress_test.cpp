#include "qvtoolslib/tcpaddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/tcpsocket.h"
#include "testing/eventually.h"
#include "testing/fakes/fakeclock.h"
#include "testing/holdgate.h"
#include "tools_src/hostlookup.h"

namespace {

TEST(TCPAddress, DottedAddress) {
  CountedPtr<TCPAddress> a(newTCPAddress("192.168.1.20", 502));
  const char* why = nullptr;
  EXPECT_TRUE(a->IsValid(&why));
  EXPECT_STREQ(a->AddressText(), "192.168.1.20");
  EXPECT_EQ(a->Port(), 502);
  EXPECT_STREQ(a->Text(), "192.168.1.20(192.168.1.20:502)");
  ASSERT_EQ(a->SockaddrLength(), 16);
  const auto* sa = reinterpret_cast<const sockaddr_in*>(a->Sockaddr());
  EXPECT_EQ(sa->sin_family, AF_INET);
  EXPECT_EQ(ntohs(sa->sin_port), 502);
  EXPECT_EQ(ntohl(sa->sin_addr.s_addr), 0xC0A80114u);
}

TEST(TCPAddress, HostNameFromTheHostDatabase) {
  CountedPtr<TCPAddress> a(newTCPAddress("localhost", 9901));
  EXPECT_TRUE(a->IsValid(nullptr));
  EXPECT_STREQ(a->AddressText(), "127.0.0.1");
  EXPECT_STREQ(a->Text(), "localhost(127.0.0.1:9901)");
}

TEST(TCPAddress, UnknownHostIsInvalidWithItsReason) {
  for (const char* host : {"no-such-host.invalid", ""}) {
    CountedPtr<TCPAddress> a(newTCPAddress(host, 80));
    const char* why = nullptr;
    EXPECT_FALSE(a->IsValid(&why)) << host;
    EXPECT_EQ(std::string(why), std::string("Hostname(") + host + ") could not be resoved ");
    EXPECT_STREQ(a->AddressText(), "0.0.0.0");
    EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(a->Sockaddr())->sin_addr.s_addr, 0u);
  }
}

TEST(TCPAddress, APortPastSixteenBitsIsRefusedNotWrapped) {
  for (int port : {70000, 65536, -1}) {
    CountedPtr<TCPAddress> a(newTCPAddress("127.0.0.1", port));
    const char* why = nullptr;
    EXPECT_FALSE(a->IsValid(&why)) << port;
    EXPECT_EQ(std::string(why), "TCP port " + std::to_string(port) + " is out of range (0 to 65535).");
    char text[256] = "";
    EXPECT_LT(tcpConnectWithTimeout(a.get(), 100, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), why);
  }
  CountedPtr<TCPAddress> top(newTCPAddress("127.0.0.1", 65535));
  EXPECT_TRUE(top->IsValid(nullptr));
}

TEST(TCPAddress, BroadcastAddress) {
  CountedPtr<TCPAddress> a(newBroadcastAddress(20034));
  EXPECT_TRUE(a->IsValid(nullptr));
  EXPECT_STREQ(a->AddressText(), "255.255.255.255");
  EXPECT_EQ(a->Port(), 20034);
  EXPECT_STREQ(a->Text(), "0.0.0.0(255.255.255.255:20034)");
}

TEST(TCPAddress, LongHostNameIsCutBeforeResolution) {
  std::string host(300, 'h');
  CountedPtr<TCPAddress> a(newTCPAddress(host.c_str(), 1));
  const char* why = nullptr;
  EXPECT_FALSE(a->IsValid(&why));
  std::string cut(255, 'h');
  EXPECT_EQ(std::string(a->Text()), cut + "(0.0.0.0:1)");
  // The reason is cut to its 256-character field.
  EXPECT_EQ(std::string(why), ("Hostname(" + cut).substr(0, 255));
}

TEST(TCPAddress, FromSocketAddressAndEmpty) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(4321);
  sa.sin_addr.s_addr = htonl(0x0A000102);
  CountedPtr<TCPAddress> a(newTCPAddressFromSockaddr(sa));
  EXPECT_TRUE(a->IsValid(nullptr));
  EXPECT_STREQ(a->AddressText(), "10.0.1.2");
  EXPECT_EQ(a->Port(), 4321);
  EXPECT_STREQ(a->Text(), "(10.0.1.2:4321)");

  CountedPtr<TCPAddress> e(newEmptyTCPAddress());
  EXPECT_TRUE(e->IsValid(nullptr));
  EXPECT_EQ(e->Port(), 0);
  EXPECT_STREQ(e->AddressText(), "");
}

// A name service whose answer (10.1.2.3 for any name, or none) waits at a
// gate. It is installed while it lives, and lives until every lookup it
// began has returned.
class GatedLookup : public HostLookup {
 public:
  GatedLookup() { setHostLookup(this); }
  ~GatedLookup() override {
    setHostLookup(nullptr);
    gate.open();
    eventually([this] { return returned.load() == calls.load(); });
  }
  bool Lookup(const char* host, in_addr& address) override {
    lastHost = host;
    ++calls;
    gate.pass();
    address.s_addr = htonl(0x0A010203);
    const bool answer = found.load();
    ++returned;
    return answer;
  }
  HoldGate gate;
  std::atomic<int> calls{0}, returned{0};
  std::atomic<bool> found{true};
  std::string lastHost;
};

// A lookup that does not answer in time gives an invalid address with its
// reason; a second caller meanwhile waits for the same lookup, and once it
// has answered the next lookup of the name resolves.
TEST(TCPAddress, ALookupThatHangsEndsAtItsDeadlineAndIsNotStartedTwice) {
  GatedLookup lookup;
  lookup.gate.close();
  for (int i = 0; i < 2; ++i) {
    CountedPtr<TCPAddress> a(newTCPAddressWithin("unit.hangs.test", 502, 50));
    const char* why = nullptr;
    EXPECT_FALSE(a->IsValid(&why));
    EXPECT_STREQ(why, "Hostname(unit.hangs.test) not resolved within 50 ms");
    EXPECT_STREQ(a->AddressText(), "0.0.0.0");
  }
  EXPECT_EQ(lookup.calls.load(), 1);
  lookup.gate.open();
  CountedPtr<TCPAddress> a(newTCPAddressWithin("unit.hangs.test", 502, 5000));
  EXPECT_TRUE(a->IsValid(nullptr));
  EXPECT_STREQ(a->Text(), "unit.hangs.test(10.1.2.3:502)");
  EXPECT_EQ(lookup.lastHost, "unit.hangs.test");
  // A dotted address asks no name service.
  const int asked = lookup.calls.load();
  CountedPtr<TCPAddress> dotted(newTCPAddressWithin("127.0.0.1", 502, 0));
  EXPECT_TRUE(dotted->IsValid(nullptr));
  EXPECT_EQ(lookup.calls.load(), asked);
}

// A name service slower than a connect: the first lookup gives up, the
// second (the next connect) gets the late answer, and the lookups after
// are served by it without asking until it is a minute old on the
// program's clock. An answer in time, or a name not found, is asked for
// again at the next lookup.
TEST(TCPAddress, ALateAnswerServesTheNextLookupsForAMinute) {
  struct Case {
    const char* what;
    bool late, found;
    int64_t laterMs;
    bool askedAgain;
  };
  const Case cases[] = {
      {"a late answer serves the next lookups", true, true, 0, false},
      {"still a moment before its minute", true, true, kKeptHostAnswerMs - 1, false},
      {"a minute old it is looked up again", true, true, kKeptHostAnswerMs, true},
      {"a late name not found is asked for again", true, false, 0, true},
      {"an answer in time is asked for again", false, true, 0, true},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    GatedLookup lookup;
    lookup.found = c.found;
    if (c.late) {
      lookup.gate.close();
      CountedPtr<TCPAddress> first(newTCPAddressWithin("unit.slow.test", 502, 50));
      const char* why = nullptr;
      EXPECT_FALSE(first->IsValid(&why)) << c.what;
      EXPECT_STREQ(why, "Hostname(unit.slow.test) not resolved within 50 ms") << c.what;
      lookup.gate.open();
    }
    CountedPtr<TCPAddress> second(newTCPAddressWithin("unit.slow.test", 502, 5000));
    EXPECT_EQ(second->IsValid(nullptr), c.found) << c.what;
    clock.AdvanceMs(c.laterMs);
    const int asked = lookup.calls.load();
    CountedPtr<TCPAddress> third(newTCPAddressWithin("unit.slow.test", 502, 5000));
    EXPECT_EQ(lookup.calls.load() - asked, c.askedAgain ? 1 : 0) << c.what;
    EXPECT_EQ(third->IsValid(nullptr), c.found) << c.what;
    EXPECT_STREQ(third->AddressText(), c.found ? "10.1.2.3" : "0.0.0.0") << c.what;
  }
}

TEST(TCPAddress, StartupSucceedsOnce) {
  const char* why = nullptr;
  EXPECT_TRUE(wsaStartup(&why));
  EXPECT_TRUE(wsaStartup(&why));
}

}  // namespace
