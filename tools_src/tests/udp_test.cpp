/*
 * Exercises UdpSocket over loopback against a plain peer socket. A test sends one datagram first,
 * so that the peer learns the socket's address from it and can send back there. Deliveries and
 * errors reach a Collector through callbacks, and the test thread waits on its event until enough
 * have arrived. The other tests cover a port already in use, stopping delivery, and deleting a
 * socket while its receive thread waits.
 */
#include "qvtoolslib/udp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "testing/udppeer.h"

namespace {

// Shared by the callbacks and the test thread. The vectors are touched only under m, and got is
// set after each addition to wake waitFor().
class Collector : public UdpRcvr {
 public:
  void Received(const uint8_t* data, int count, TCPAddress* sender) override {
    std::lock_guard<std::mutex> lk(m);
    datagrams.emplace_back(data, data + count);
    senders.push_back(sender->Port());
    got->Set();
  }
  void ReceiveError(const char* text) override {
    std::lock_guard<std::mutex> lk(m);
    errors.emplace_back(text);
    got->Set();
  }
  // The counts are minimums and are checked again after every wake-up, so it does not matter if
  // one signal stands for several datagrams or was set before the wait began. The lock is released
  // before waiting, as the callbacks need it to add anything.
  bool waitFor(size_t datagramsWanted, size_t errorsWanted) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lk(m);
        if (datagrams.size() >= datagramsWanted && errors.size() >= errorsWanted) return true;
      }
      if (EventFlag::Wait(got, 10000) != 0) return false;
    }
  }
  std::mutex m;
  std::vector<std::vector<uint8_t>> datagrams;
  std::vector<int> senders;
  std::vector<std::string> errors;
  CountedPtr<EventFlag> got{newEventFlag(false, false)};
};

TEST(UdpSocket, AnyPortSendsAndReceivesReplies) {
  UdpPlainPeer peer;
  Collector rcv;
  // Declared after rcv and so released before it: while the socket listens, a callback may still
  // reach the collector.
  CountedPtr<UdpSocket> s(newUdpSocket(0));
  const char* why = nullptr;
  ASSERT_TRUE(s->Listen(&rcv, &why)) << why;
  CountedPtr<TCPAddress> to(newTCPAddress("127.0.0.1", peer.port()));
  ASSERT_TRUE(s->SendTo("ping", 4, to.get(), &why)) << why;

  sockaddr_in from{};
  std::vector<uint8_t> got = peer.Receive(&from);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(std::string(got.begin(), got.end()), "ping");
  EXPECT_NE(ntohs(from.sin_port), 0);

  peer.SendTo(from, "pong", 4);
  peer.SendTo(from, "", 0);  // an empty datagram is delivered with count 0
  ASSERT_TRUE(rcv.waitFor(2, 0));
  std::lock_guard<std::mutex> lk(rcv.m);
  EXPECT_EQ(std::string(rcv.datagrams[0].begin(), rcv.datagrams[0].end()), "pong");
  EXPECT_TRUE(rcv.datagrams[1].empty());
  EXPECT_EQ(rcv.senders[0], peer.port());
}

TEST(UdpSocket, OversizedDatagramIsReportedNotDelivered) {
  UdpPlainPeer peer;
  Collector rcv;
  CountedPtr<UdpSocket> s(newUdpSocket(0, "127.0.0.1"));
  ASSERT_TRUE(s->Listen(&rcv, nullptr));
  CountedPtr<TCPAddress> to(newTCPAddress("127.0.0.1", peer.port()));
  ASSERT_TRUE(s->SendTo("x", 1, to.get(), nullptr));
  sockaddr_in from{};
  std::vector<uint8_t> got = peer.Receive(&from);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

  // 2048 bytes still fit and 3000 do not. Sending the fitting one second also shows that receiving
  // goes on after the error. On Linux, 90 is EMSGSIZE.
  std::vector<uint8_t> big(3000, 7), fits(2048, 9);
  peer.SendTo(from, big.data(), big.size());
  peer.SendTo(from, fits.data(), fits.size());
  ASSERT_TRUE(rcv.waitFor(1, 1));
  std::lock_guard<std::mutex> lk(rcv.m);
  EXPECT_EQ(rcv.errors[0], "Recv Error:90 ");
  EXPECT_EQ(rcv.datagrams[0], fits);
}

TEST(UdpSocket, SecondSocketOnTheSamePortFailsToOpen) {
  UdpPlainPeer probe;  // a free port: bind it with the first socket
  int port = probe.port();
  probe.Close();
  CountedPtr<UdpSocket> first(newUdpSocket(port));
  Collector rcv;
  const char* why = nullptr;
  ASSERT_TRUE(first->Listen(&rcv, &why)) << why;
  CountedPtr<UdpSocket> second(newUdpSocket(port));
  EXPECT_FALSE(second->Listen(&rcv, &why));
  // On Linux, 98 is EADDRINUSE. The failed open also leaves the socket unable to send, as the last
  // check shows.
  EXPECT_EQ(std::string(why), "Error:98 binding to port:" + std::to_string(port));
  CountedPtr<TCPAddress> to(newTCPAddress("127.0.0.1", port));
  EXPECT_FALSE(second->SendTo("x", 1, to.get(), &why));
}

TEST(UdpSocket, NullReceiverStopsDelivery) {
  UdpPlainPeer peer;
  Collector rcv;
  CountedPtr<UdpSocket> s(newUdpSocket(0));
  ASSERT_TRUE(s->Listen(&rcv, nullptr));
  CountedPtr<TCPAddress> to(newTCPAddress("127.0.0.1", peer.port()));
  ASSERT_TRUE(s->SendTo("a", 1, to.get(), nullptr));
  sockaddr_in from{};
  std::vector<uint8_t> got = peer.Receive(&from);
  ASSERT_EQ(got.size(), 1u);
  peer.SendTo(from, "first", 5);
  ASSERT_TRUE(rcv.waitFor(1, 0));
  // Once Listen(null) has returned no callback follows.
  ASSERT_TRUE(s->Listen(nullptr, nullptr));
  peer.SendTo(from, "dropped", 7);
  // There is no event to wait for when nothing should arrive, so the datagram gets a short time in
  // which it could have been delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::lock_guard<std::mutex> lk(rcv.m);
  EXPECT_EQ(rcv.datagrams.size(), 1u);
}

TEST(UdpSocket, DeletingWhileTheReceiveThreadIsBlockedReturnsPromptly) {
  Collector rcv;
  auto* s = newUdpSocket(0);
  ASSERT_TRUE(s->Listen(&rcv, nullptr));
  auto before = std::chrono::steady_clock::now();
  delete s;
  // The wake-up ends the receive at once, far inside the 10 s fallback.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

}  // namespace
