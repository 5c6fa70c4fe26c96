#include "qvtoolslib/tcpaddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/tcpsocket.h"
#include "testing/eventually.h"
#include "testing/holdgate.h"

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

// A name service whose answer (10.1.2.3 for any name) waits at a gate. It
// is installed while it lives, and lives until every lookup it began has
// returned.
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
    ++returned;
    return true;
  }
  HoldGate gate;
  std::atomic<int> calls{0}, returned{0};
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

TEST(TCPAddress, StartupSucceedsOnce) {
  const char* why = nullptr;
  EXPECT_TRUE(wsaStartup(&why));
  EXPECT_TRUE(wsaStartup(&why));
}

}  // namespace
