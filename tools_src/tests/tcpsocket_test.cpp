/*
 * Checks the client side of a TCP connection against a scripted peer in the same process:
 * connecting, waiting for Modbus frames, sending, and the receive thread that reports to a
 * receiver object. In the socket tests a lambda plays the server while the test body drives a
 * TcpSocket. Semaphores fix the order of the two sides wherever a result depends on it. Frames
 * reach the caller by Receive, the receiver by Listen, or the receiver through a caller that holds
 * reading and pumps. Several tests switch between these ways on one connection to show that no
 * frame is lost or reordered.
 */
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/tcpsocket.h"
#include "testing/tcppeer.h"

namespace {

// One complete Modbus TCP frame of 11 bytes: transaction id 9, protocol id 0, then length 5, which
// counts the five bytes after it (unit 1, function 3, byte count 2, two data bytes). Tests that
// need several distinct frames copy it and overwrite byte 1, the low byte of the id.
const std::vector<uint8_t> kReply = {0, 9, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34};

// A failed connect is recorded with its text but does not end the test, because EXPECT does not
// return. Callers must therefore check the pointer with ASSERT_TRUE before they use it.
TcpSocket* connectTcp(const TcpTestPeer& peer) {
  char text[kTcpTextSize];
  const int fd = tcpConnectSockaddr(peer.Address(), 2000, text, sizeof text);
  EXPECT_GE(fd, 0) << text;
  return fd < 0 ? nullptr : newTcpSocket(fd);
}

// The probe lives only inside this function, so the port it returns was usable a moment ago and
// has lost its listener by the time the caller connects.
int freePort() {
  TcpTestPeer probe([](int) {});
  return probe.Port();
}

}  // namespace

TEST(TcpConnect, RefusedPort) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(freePort()));
  // Filled beforehand so that the comparison below also proves that a failed connect replaces old
  // text.
  char text[kTcpTextSize] = "stale";
  EXPECT_EQ(tcpConnectSockaddr(a, 2000, text, sizeof text), -1);
  EXPECT_STREQ(text, "TCP connect error, server not running");
}

TEST(TcpConnect, OtherFailuresCarryTheSystemText) {
  sockaddr_in a{};
  a.sin_family = AF_UNIX;  // refused by the system before anything is sent
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char text[kTcpTextSize] = "";
  EXPECT_EQ(tcpConnectSockaddr(a, 2000, text, sizeof text), -1);
  EXPECT_EQ(std::string(text), "TCP connect error: Address family not supported by protocol");
}

TEST(TcpConnect, ConnectedSocketSendsWithoutDelay) {
  TcpTestPeer peer([](int) {});
  CountedPtr<TCPAddress> a(newTCPAddress("127.0.0.1", peer.Port()));
  char text[kTcpTextSize] = "";
  const int fd = tcpConnectWithTimeout(a.get(), 2000, text, sizeof text);
  ASSERT_GE(fd, 0) << text;
  EXPECT_STREQ(text, "");
  int on = 0;
  socklen_t len = sizeof on;
  ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
  // An enabled option may be reported as any nonzero value, so the test does not compare with 1.
  EXPECT_NE(on, 0);
  close(fd);
}

TEST(TcpConnect, TimesOutWhenNobodyAnswers) {
  // A listener whose accept queue is full drops further SYNs, so the
  // connect neither succeeds nor fails before its deadline.
  const int ls = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one; getsockname then writes the chosen port back into
  // the same struct for the connects below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(ls, 0), 0);
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> held;
  std::string last;
  // The kernel completes handshakes without any accept call, so the first connects can succeed
  // until the queue is full. Eight tries of 200 ms each bound the wait to about 1.6 seconds.
  for (int i = 0; i < 8 && last != "TCP connect timeout"; ++i) {
    char text[kTcpTextSize];
    const int fd = tcpConnectSockaddr(a, 200, text, sizeof text);
    // Successful connections stay open until the end, because closing them early could change how
    // full the queue is.
    if (fd >= 0) held.push_back(fd);
    last = text;
  }
  EXPECT_EQ(last, "TCP connect timeout");
  for (int fd : held) close(fd);
  close(ls);
}

// The cuts fall at awkward places: 3 bytes end inside the protocol id, the next 5 end after the
// function code, and the last 3 bring the byte count and data. Receive has to join them into the
// 11 bytes of kReply within one call.
TEST(TcpSocket, FrameInSeveralSegments) {
  TcpTestPeer peer([](int fd) {
    TcpTestPeer::WriteAll(fd, kReply.data(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TcpTestPeer::WriteAll(fd, kReply.data() + 3, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TcpTestPeer::WriteAll(fd, kReply.data() + 8, kReply.size() - 8);
    char c;
    TcpTestPeer::ReadExact(fd, &c, 1);  // until the client goes
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer b;
  const char* text = nullptr;
  ASSERT_EQ(s->Receive(&b, 5000, &text), kTcpFrameComplete) << text;
  EXPECT_STREQ(text, "");
  EXPECT_EQ(std::vector<uint8_t>(b.Frame(), b.Frame() + b.Count()), kReply);
}

TEST(TcpSocket, TimeOutThenFreshReceive) {
  std::binary_semaphore written(0);
  std::binary_semaphore go(0);
  TcpTestPeer peer([&go, &written](int fd) {
    TcpTestPeer::WriteAll(fd, kReply.data(), 4);  // half a frame, then silence
    written.release();
    // Holds the second frame back until the time-out has been checked. Without this the frame
    // could arrive within the 100 ms and the first wait would not time out.
    go.acquire();
    TcpTestPeer::WriteAll(fd, kReply.data(), kReply.size());
    char c;
    TcpTestPeer::ReadExact(fd, &c, 1);
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer b;
  const char* text = nullptr;
  written.acquire();  // on loopback the bytes are queued at our end now
  EXPECT_EQ(s->Receive(&b, 100, &text), kTcpTimeOut);
  EXPECT_STREQ(text, "Time-out");
  go.release();
  // The stale half frame was consumed by the first wait; the next wait
  // starts with a reset buffer and sees the whole second frame.
  ASSERT_EQ(s->Receive(&b, 5000, &text), kTcpFrameComplete) << text;
  // A count of 11 and not 15 shows that the four stale bytes were not kept in front of the new
  // frame.
  EXPECT_EQ(b.Count(), static_cast<int32_t>(kReply.size()));
}

TEST(TcpSocket, EndsOfConnection) {
  struct Case {
    const char* name;
    bool reset;
    int32_t status;
    const char* text;
  };
  const Case cases[] = {
      {"close", false, kTcpConnectionClosed, "Connection Closed"},
      {"reset", true, kTcpConnectionReset, "WSARecv Error(104):Connection reset by peer"},
  };
  // The peer sends 9 of the 11 bytes before it ends the connection, so the end comes in the middle
  // of a frame. An orderly close and a reset must give different statuses and texts; 104 is
  // ECONNRESET on Linux.
  for (const Case& c : cases) {
    std::binary_semaphore go(0);
    TcpTestPeer peer([&](int fd) {
      TcpTestPeer::WriteAll(fd, kReply.data(), 9);
      go.acquire();
      if (c.reset) TcpTestPeer::ResetOnClose(fd);
    });
    CountedPtr<TcpSocket> s(connectTcp(peer));
    ASSERT_TRUE(s);
    ModbusRecieveBuffer b;
    const char* text = nullptr;
    // The delay gives Receive time to take the partial frame and block before the connection ends.
    // The thread starts after the last ASSERT, since returning early with a joinable std::thread
    // would terminate the program.
    std::thread release([&go] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      go.release();
    });
    EXPECT_EQ(s->Receive(&b, 5000, &text), c.status) << c.name;
    EXPECT_STREQ(text, c.text) << c.name;
    release.join();
  }
}

TEST(TcpSocket, FramingErrorEndsReception) {
  TcpTestPeer peer([](int fd) {
    // Only the protocol id, bytes 2 and 3, is wrong: it is 1 where Modbus TCP requires 0. The
    // length 3 matches the three bytes that follow, so the error cannot come from a bad length.
    const uint8_t bad[] = {0, 1, 0, 1, 0, 3, 1, 3, 0};
    TcpTestPeer::WriteAll(fd, bad, sizeof bad);
    char c;
    TcpTestPeer::ReadExact(fd, &c, 1);
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer b;
  const char* text = nullptr;
  EXPECT_EQ(s->Receive(&b, 5000, &text), kTcpReceiveError);
  EXPECT_STREQ(text, "Receive Data error(Bad Modbus header start word.)");
}

TEST(TcpSocket, SendsLargeBlockWhole) {
  // Large enough that, with the peer not reading at first, one system call is unlikely to take the
  // whole block. Send then has to carry on after partial writes until all of it is accepted.
  const size_t n = 2000000;
  std::promise<std::vector<uint8_t>> got;
  TcpTestPeer peer([&got, n](int fd) {
    std::vector<uint8_t> in(n);
    // Let the client's send fill the socket buffers before reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TcpTestPeer::ReadExact(fd, in.data(), n);
    got.set_value(in);
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  std::vector<uint8_t> out(n);
  // The values count up in steps of 7 modulo 256, so a piece that is lost, doubled or moved shows
  // up in the comparison unless the shift is a multiple of 256 bytes.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7);
  char text[kTcpTextSize] = "";
  ASSERT_TRUE(s->Send(out.data(), static_cast<int32_t>(n), text, sizeof text)) << text;
  // The future blocks until the peer has read all n bytes, so no other synchronisation is needed
  // before the comparison.
  EXPECT_EQ(got.get_future().get(), out);
}

TEST(TcpSocket, SendToClosedPeerFails) {
  TcpTestPeer peer([](int fd) { TcpTestPeer::ResetOnClose(fd); });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer b;
  const char* rt = nullptr;
  s->Receive(&b, 5000, &rt);  // wait until the reset has arrived
  char text[kTcpTextSize] = "";
  const uint8_t x[16] = {};
  bool ok = true;
  // A send may still be accepted locally before the system reports the broken connection, so up to
  // five tries are allowed and the loop stops at the first failure.
  for (int i = 0; i < 5 && ok; ++i) ok = s->Send(x, sizeof x, text, sizeof text);
  EXPECT_FALSE(ok);
  // rfind from position 0 is a starts-with test. The error number after the prefix is left open,
  // as a broken connection can show up as more than one code.
  EXPECT_EQ(std::string(text).rfind("Send failed with error ", 0), 0u) << text;
}

namespace {

// Counts what the receive thread reports in asynchronous use.
class CountingReceiver : public TcpReceiver {
 public:
  explicit CountingReceiver(ModbusRecieveBuffer& b) : buffer_(b) {}
  bool ReadyToReceive(SockEvent&) override { return true; }
  void FrameReceived() override {
    tids.push_back(buffer_.TransactionId());
    // The id has to be read before the reset, which empties the buffer for the next frame.
    buffer_.Reset();
  }
  void ReceiveError(int32_t code, const char*) override { errors.push_back(code); }
  void Closed() override {
    // Counted before the semaphore is released, so a test that has acquired ended already sees the
    // new count.
    ++closed;
    ended.release();
  }
  ModbusRecieveBuffer& buffer_;
  // Plain vectors filled from the callbacks without a lock. The tests look at them once reception
  // has ended or been taken over by a caller.
  std::vector<int> tids;
  std::vector<int> errors;
  std::atomic<int> closed{0};
  std::binary_semaphore ended{0};
};

}  // namespace

TEST(TcpSocket, ListenDeliversFramesThenClosedOnce) {
  TcpTestPeer peer([](int fd) {
    for (uint8_t tid = 1; tid <= 3; ++tid) {
      std::vector<uint8_t> f = kReply;
      f[1] = tid;
      TcpTestPeer::WriteAll(fd, f.data(), f.size());
    }
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer b;
  CountingReceiver r(b);
  s->Listen(&b, &r);
  // Returns only after Closed was called, which happens once the peer's lambda has finished and
  // its connection ends. The Close that follows must not report the end a second time.
  r.ended.acquire();
  s->Close();
  EXPECT_EQ(r.tids, (std::vector<int>{1, 2, 3}));
  // An orderly end by the peer is not an error for the receiver: it gets Closed without
  // ReceiveError.
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.closed, 1);
}

TEST(TcpSocket, FramesOfOneSegmentReachWaitsAndReceiverInOrder) {
  // Three frames in one write: the first wait's reads take more than its
  // frame; what came along must reach the next wait and then the receiver.
  TcpTestPeer peer([](int fd) {
    std::vector<uint8_t> all;
    for (uint8_t tid = 1; tid <= 4; ++tid) {
      std::vector<uint8_t> f = kReply;
      f[1] = tid;
      all.insert(all.end(), f.begin(), f.end());
    }
    // One write carries 44 bytes. The two waits below must return frames 1 and 2 one at a time,
    // and frames 3 and 4 must reach the receiver although they may have been read from the socket
    // before Listen was called.
    TcpTestPeer::WriteAll(fd, all.data(), all.size());
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer b;
  const char* text = nullptr;
  for (int tid = 1; tid <= 2; ++tid) {
    ASSERT_EQ(s->Receive(&b, 5000, &text), kTcpFrameComplete) << text;
    EXPECT_EQ(b.TransactionId(), tid);
    EXPECT_EQ(b.Count(), static_cast<int32_t>(kReply.size()));
  }
  CountingReceiver r(b);
  s->Listen(&b, &r);
  r.ended.acquire();
  s->Close();
  EXPECT_EQ(r.tids, (std::vector<int>{3, 4}));
  EXPECT_EQ(r.closed, 1);
  // The peer has gone: a wait now sees the end.
  EXPECT_EQ(s->Receive(&b, 5000, &text), kTcpConnectionClosed);
  EXPECT_STREQ(text, "Connection Closed");
}

TEST(TcpSocket, WaitStopsTheReceiveThreadFirst) {
  std::binary_semaphore go(0);
  TcpTestPeer peer([&go](int fd) {
    go.acquire();
    TcpTestPeer::WriteAll(fd, kReply.data(), kReply.size());
    char c;
    TcpTestPeer::ReadExact(fd, &c, 1);
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer async;
  CountingReceiver r(async);
  s->Listen(&async, &r);
  // The receiver is stopped and told so before the caller reads.
  ModbusRecieveBuffer b;
  const char* text = nullptr;
  EXPECT_EQ(s->Receive(&b, 1, &text), kTcpTimeOut);
  EXPECT_EQ(r.closed, 1);
  // Being displaced by a caller is reported to the receiver as kTcpConnectionReset followed by one
  // Closed, although the connection itself lives on: the next Receive gets a frame from the same
  // socket.
  EXPECT_EQ(r.errors, (std::vector<int>{kTcpConnectionReset}));
  go.release();
  ASSERT_EQ(s->Receive(&b, 5000, &text), kTcpFrameComplete) << text;
  EXPECT_TRUE(r.tids.empty());
  EXPECT_EQ(b.TransactionId(), 9);
}

namespace {

std::vector<uint8_t> frameOf(uint8_t tid) {
  std::vector<uint8_t> f = kReply;
  f[1] = tid;
  return f;
}

// One request byte sent and its reply read by the caller in the thread's
// stead; the frame's id, or -1.
int heldExchange(TcpSocket& s, CountingReceiver& r) {
  // A refused hold returns without ReleaseReading, since there is nothing to give back.
  if (!s.HoldReading()) return -1;
  char text[kTcpTextSize];
  const uint8_t request = 1;
  const bool sent = s.Send(&request, 1, text, sizeof text);
  // PumpFrame takes no buffer. The frame goes through the receiver given to Listen, which is why
  // the id is looked up in r.tids afterwards.
  const int32_t status = sent ? s.PumpFrame(5000) : kTcpReceiveError;
  s.ReleaseReading();
  // The last id is taken because a stray frame delivered during the exchange stands before the
  // reply. If the pump stopped at the stray, this would return its id and the caller's check would
  // fail.
  return status == kTcpFrameComplete && !r.tids.empty() ? r.tids.back() : -1;
}

}  // namespace

TEST(TcpSocket, WhatComesBetweenCallersReachesTheReceiverFirstAndTheEndIsToldAtOnce) {
  std::binary_semaphore late(0);
  std::binary_semaphore written(0);
  std::binary_semaphore leave(0);
  TcpTestPeer peer([&](int fd) {
    char c;
    for (uint8_t tid = 1; tid <= 3; ++tid) {
      // Each reply waits for one request byte, so replies 2 and 3 cannot arrive before their
      // exchange has begun.
      if (!TcpTestPeer::ReadExact(fd, &c, 1)) return;
      const std::vector<uint8_t> f = frameOf(tid);
      TcpTestPeer::WriteAll(fd, f.data(), f.size());
      if (tid != 1) continue;
      // A frame nobody asked for, between two exchanges.
      late.acquire();
      const std::vector<uint8_t> stray = frameOf(7);
      TcpTestPeer::WriteAll(fd, stray.data(), stray.size());
      written.release();
    }
    leave.acquire();
  });
  CountedPtr<TcpSocket> s(connectTcp(peer));
  ASSERT_TRUE(s);
  ModbusRecieveBuffer b;
  CountingReceiver r(b);
  s->Listen(&b, &r);
  EXPECT_EQ(heldExchange(*s, r), 1);
  late.release();
  written.acquire();  // on loopback the stray frame is queued at our end now
  // The stray frame reaches the receiver before the next caller's reply,
  // whether the thread or the next caller reads it.
  EXPECT_EQ(heldExchange(*s, r), 2);
  EXPECT_EQ(heldExchange(*s, r), 3);
  EXPECT_EQ(r.tids, (std::vector<int>{1, 7, 2, 3}));
  // The peer goes between exchanges: the receiver hears of it without a
  // caller.
  leave.release();
  // A bounded wait makes a missing report fail the test after five seconds, where a plain acquire
  // would hang it.
  ASSERT_TRUE(r.ended.try_acquire_for(std::chrono::seconds(5)));
  EXPECT_EQ(r.closed, 1);
  EXPECT_TRUE(r.errors.empty());
  s->Close();
}
