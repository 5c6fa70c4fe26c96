/*
 * Drives SHPSocket over real loopback connections against a scripted peer. Frames leave through
 * Send, SendReadied or SendRaw; they come in either one at a time through Result, which blocks up
 * to a time limit, or through Listen, which calls a receiver until Closed. Peer scripts often wait
 * for a client byte, to hold the connection open or to put the steps in order. Tests that listen
 * wait for the receiver's end before they look at what it recorded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/tcppeer.h"

namespace {

// The length is given apart from the payload, so a test can announce a body that it never sends.
std::vector<uint8_t> frame(uint32_t start, uint32_t type, int32_t length, const std::string& payload = "") {
  std::vector<uint8_t> f(12);
  shpWriteU32(f.data(), start);
  shpWriteU32(f.data() + 4, type);
  shpWriteU32(f.data() + 8, static_cast<uint32_t>(length));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

SHPSocket* connectShp(const TcpTestPeer& peer) {
  char text[kTcpTextSize] = "";
  // The new socket belongs to the caller, and the tests put it straight into a CountedPtr. A
  // failed connect gives null and leaves the reason in text.
  SHPSocket* s = connectSHPSocket("127.0.0.1", peer.Port(), text, sizeof text);
  EXPECT_NE(s, nullptr) << text;
  return s;
}

// A server end made of our own socket: answers each frame with type + 1
// and the same payload.
void echoServer(int fd) {
  // The duplicate gives the socket a descriptor of its own, apart from the one the peer was
  // handed.
  CountedPtr<SHPSocket> s(newSHPSocket(CountedPtr<TcpSocket>(newTcpSocket(dup(fd)))));
  for (;;) {
    CountedPtr<SHPResult> r(s->Result(10000));
    // A closed connection, an error or ten seconds of silence ends the server, so it cannot wait
    // forever.
    if (r->GetState() != kSHPComplete) return;
    char text[kTcpTextSize];
    if (!s->Send(r->GetType() + 1, r->Data(), r->GetLength(), text, sizeof text)) return;
  }
}

void waitForClient(int fd) {
  char c;
  // Blocks until the client sends a byte or the connection ends. Without it the script would
  // return and the close could be mistaken for the result under test.
  TcpTestPeer::ReadExact(fd, &c, 1);
}

// Keeps what a listening socket delivers. The mutex guards the lists during the callbacks; tests
// read them without it, after acquiring ended. Closed may come only once, since a binary semaphore
// must not be released above one.
class Recorder : public SHPReceiver {
 public:
  void Received(uint32_t type, const uint8_t* payload, int32_t length) override {
    std::lock_guard<std::mutex> g(mutex);
    // Type and payload are stored under one lock, so equal indexes in the two lists belong to the
    // same frame.
    types.push_back(type);
    payloads.emplace_back(reinterpret_cast<const char*>(payload), static_cast<size_t>(length));
  }
  void ReceiveError(const char* text) override {
    std::lock_guard<std::mutex> g(mutex);
    errors.emplace_back(text);
  }
  void Closed() override {
    // Counted before the release, so a test that got past ended sees the new value.
    ++closed;
    ended.release();
  }
  std::mutex mutex;
  std::vector<uint32_t> types;
  std::vector<std::string> payloads;
  std::vector<std::string> errors;
  std::atomic<int> closed{0};
  std::binary_semaphore ended{0};
};

}  // namespace

TEST(SHPSocket, ExchangesFramesBothWays) {
  TcpTestPeer peer(echoServer);
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  // The largest payload allowed, too long for one read or write to be counted on. The odd factor
  // 31 gives a pattern of 256 different bytes, in which lost or swapped pieces show.
  std::string big(2000000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  for (const std::string& payload : {std::string(), std::string("hello"), big}) {
    char text[kTcpTextSize] = "";
    ASSERT_TRUE(s->Send(40, payload.data(), static_cast<int32_t>(payload.size()), text, sizeof text)) << text;
    CountedPtr<SHPResult> r(s->Result(10000));
    ASSERT_EQ(r->GetState(), kSHPComplete) << r->GetErrorText();
    EXPECT_EQ(r->GetType(), 41u);
    EXPECT_STREQ(r->GetErrorText(), "");
    ASSERT_EQ(r->GetLength(), static_cast<int32_t>(payload.size()));
    EXPECT_EQ(r->Size(), r->GetLength());
    // The empty payload is settled first, so memcmp is never asked to look at its Data.
    EXPECT_TRUE(payload.empty() || std::memcmp(r->Data(), payload.data(), payload.size()) == 0);
  }
}

TEST(SHPSocket, SendWithoutPayloadIsHeaderOnly) {
  // Carries the bytes out of the peer's thread; get below blocks until the script has read all 16.
  std::promise<std::vector<uint8_t>> got;
  TcpTestPeer peer([&got](int fd) {
    std::vector<uint8_t> in(16);
    TcpTestPeer::ReadExact(fd, in.data(), 12);
    // Whatever follows the header is the marker frame's first byte.
    TcpTestPeer::ReadExact(fd, in.data() + 12, 4);
    got.set_value(in);
  });
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  char text[kTcpTextSize];
  ASSERT_TRUE(s->Send(101, nullptr, 0, text, sizeof text));
  ASSERT_TRUE(s->SendRaw("MARK", 4, text, sizeof text));
  std::vector<uint8_t> want = frame(kSHPStartWord, 101, 0, "MARK");
  EXPECT_EQ(got.get_future().get(), want);
  // The payload is null, so the size must be refused before any byte of it is read.
  EXPECT_FALSE(s->Send(1, nullptr, kSHPMaxPayload + 1, text, sizeof text));
  EXPECT_STREQ(text, "Bad SHP packet size=2000001");
  EXPECT_FALSE(s->Send(1, nullptr, -1, text, sizeof text));
}

TEST(SHPSocket, SplitHeaderAndEmptyFrameAsync) {
  TcpTestPeer peer([](int fd) {
    auto a = frame(kSHPStartWord, 7, 3, "abc");
    // Five bytes end inside the type field. The pause makes it likely that the rest comes in a
    // separate read.
    TcpTestPeer::WriteAll(fd, a.data(), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TcpTestPeer::WriteAll(fd, a.data() + 5, a.size() - 5);
    auto b = frame(kSHPStartWord, 8, 0);
    TcpTestPeer::WriteAll(fd, b.data(), b.size());
  });
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  Recorder r;
  // The recorder is declared after the socket and so is destroyed before it; reception has to be
  // over by then, hence the wait and the Close below.
  s->Listen(&r);
  r.ended.acquire();
  s->Close();
  EXPECT_EQ(r.types, (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(r.payloads, (std::vector<std::string>{"abc", ""}));
  // The peer's orderly close after the last frame ends reception without counting as an error.
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.closed, 1);
}

TEST(SHPSocket, BadStartWordEndsReception) {
  TcpTestPeer peer([](int fd) {
    auto f = frame(0x01020304, 7, 0);
    TcpTestPeer::WriteAll(fd, f.data(), f.size());
    // Holds the connection open, so the end of reception can come only from the bad start word.
    waitForClient(fd);
  });
  {
    CountedPtr<SHPSocket> s(connectShp(peer));
    ASSERT_TRUE(s);
    Recorder r;
    s->Listen(&r);
    r.ended.acquire();
    s->Close();
    EXPECT_TRUE(r.types.empty());
    EXPECT_EQ(r.errors, (std::vector<std::string>{"Receive Data error(Bad SHP packet start word.)"}));
    EXPECT_EQ(r.closed, 1);
  }
  // A second connection gets the same bytes, now read through Result. Here the error text comes in
  // a failed result instead of ReceiveError.
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  CountedPtr<SHPResult> res(s->Result(5000));
  EXPECT_EQ(res->GetState(), kSHPFailed);
  EXPECT_STREQ(res->GetErrorText(), "Receive Data error(Bad SHP packet start word.)");
  EXPECT_EQ(res->Data(), nullptr);
}

// A peer that resets the connection while the caller waits: the result
// says so in the transport's words.
TEST(SHPSocket, ResultAfterAResetSaysSo) {
  TcpTestPeer peer([](int fd) {
    uint8_t header[12];
    // Taking the whole request first lets the client's Send finish before the reset, so the error
    // meets it in Result.
    TcpTestPeer::ReadExact(fd, header, sizeof header);
    TcpTestPeer::ResetOnClose(fd);
  });
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  char text[256] = "";
  ASSERT_TRUE(s->Send(101, "", 0, text, sizeof text)) << text;
  CountedPtr<SHPResult> r(s->Result(5000));
  EXPECT_EQ(r->GetState(), kSHPFailed);
  // 104 is ECONNRESET on Linux; the prefix is the same whatever the platform's own call is named.
  EXPECT_STREQ(r->GetErrorText(), "WSARecv Error(104):Connection reset by peer");
}

TEST(SHPSocket, ImpossibleLengthGivesErrorFrameAndEnds) {
  TcpTestPeer peer([](int fd) {
    auto bad = frame(kSHPStartWord, 9, 2000001);
    // A good frame behind the bad one shows whether reception really stopped.
    auto next = frame(kSHPStartWord, 5, 2, "ok");
    TcpTestPeer::WriteAll(fd, bad.data(), bad.size());
    TcpTestPeer::WriteAll(fd, next.data(), next.size());
    waitForClient(fd);
  });
  {
    CountedPtr<SHPSocket> s(connectShp(peer));
    ASSERT_TRUE(s);
    Recorder r;
    s->Listen(&r);
    r.ended.acquire();
    // Reception stopped at the error frame: nothing more arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s->Close();
    // The error frame comes through Received like any other frame, and ReceiveError stays silent.
    ASSERT_EQ(r.types, (std::vector<uint32_t>{2}));
    // The explicit count of 28 takes in the terminator, which the frame's length includes.
    EXPECT_EQ(r.payloads[0], std::string("Bad SHP packet size=2000001", 28));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.closed, 1);
  }
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  CountedPtr<SHPResult> res(s->Result(5000));
  // The state is complete although the peer's header was impossible, so a caller must look at the
  // type as well.
  ASSERT_EQ(res->GetState(), kSHPComplete);
  EXPECT_EQ(res->GetType(), kSHPErrorType);
  EXPECT_EQ(res->GetLength(), 28);
  EXPECT_STREQ(reinterpret_cast<const char*>(res->Data()), "Bad SHP packet size=2000001");
}

TEST(SHPSocket, ResultTimeOutAndPeerClose) {
  // Declared before the peer, whose script uses it by reference, so it outlives the peer.
  std::binary_semaphore go(0);
  TcpTestPeer peer([&go](int) { go.acquire(); });
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  // The peer stays silent but connected. Running out of time must leave the socket usable, since
  // the next Result on it has to report the close.
  CountedPtr<SHPResult> t(s->Result(50));
  EXPECT_EQ(t->GetState(), kSHPTimeOut);
  EXPECT_STREQ(t->GetErrorText(), "Time-Out");
  EXPECT_EQ(t->GetType(), 0u);
  EXPECT_EQ(t->GetLength(), 0);
  // Lets the script return, which ends the connection from the peer's side.
  go.release();
  CountedPtr<SHPResult> c(s->Result(5000));
  EXPECT_EQ(c->GetState(), kSHPFailed);
  EXPECT_STREQ(c->GetErrorText(), "Connection Closed");
}

TEST(SHPSocket, ConnectToClosedPort) {
  int port;
  {
    TcpTestPeer probe([](int) {});
    // The port number is kept while the probe goes away with this scope, so nothing of the test
    // listens there when the connect is tried.
    port = probe.Port();
  }
  char text[kTcpTextSize] = "";
  EXPECT_EQ(connectSHPSocket("127.0.0.1", port, text, sizeof text), nullptr);
  const std::string want = "(127.0.0.1:" + std::to_string(port) + ") TCP connect error, server not running";
  EXPECT_EQ(std::string(text), want);
}

TEST(SHPResult, ErrorKind) {
  CountedPtr<SHPResult> e(newSHPTransResultError(3, nullptr));
  // The state is passed through as given, and a null text reads back as an empty one.
  EXPECT_EQ(e->GetState(), 3);
  EXPECT_STREQ(e->GetErrorText(), "");
  std::string longText(2000, 'x');
  CountedPtr<SHPResult> l(newSHPTransResultError(2, longText.c_str()));
  // Longer texts are cut to 1023 characters rather than refused.
  EXPECT_EQ(std::strlen(l->GetErrorText()), 1023u);
}

namespace {

// Closes its socket from inside the first delivery.
class ClosingReceiver : public Recorder {
 public:
  void Received(uint32_t type, const uint8_t* payload, int32_t length) override {
    Recorder::Received(type, payload, length);
    // Runs on the thread that delivers frames, so Close must not wait here for that delivery to
    // finish.
    socket->Close();
  }
  SHPSocket* socket = nullptr;
};

}  // namespace

TEST(SHPSocket, CloseInsideCallbackEndsReception) {
  TcpTestPeer peer([](int fd) {
    for (uint32_t t = 1; t <= 3; ++t) {
      auto f = frame(kSHPStartWord, t, 1, "z");
      TcpTestPeer::WriteAll(fd, f.data(), f.size());
    }
    waitForClient(fd);
  });
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  ClosingReceiver r;
  // Set before Listen, because the first frame may be delivered at once and needs the pointer.
  r.socket = s.get();
  s->Listen(&r);
  r.ended.acquire();
  // Three frames were sent, but none may be delivered after the callback that closed. Closed still
  // comes, and just once.
  EXPECT_EQ(r.types, (std::vector<uint32_t>{1}));
  EXPECT_EQ(r.closed, 1);
  // The socket still answers synchronously afterwards.
  CountedPtr<SHPResult> next(s->Result(5000));
  // Closing from the callback ended the listening, not the connection: a frame that was never
  // delivered is still there to be read.
  EXPECT_EQ(next->GetState(), kSHPComplete);
}

TEST(SHPSocket, ConnectByNameAndUnknownHost) {
  TcpTestPeer peer(echoServer);
  char text[kTcpTextSize] = "";
  CountedPtr<SHPSocket> s(connectSHPSocket("localhost", peer.Port(), text, sizeof text));
  ASSERT_TRUE(s) << text;
  ASSERT_TRUE(s->Send(3, "x", 1, text, sizeof text));
  CountedPtr<SHPResult> r(s->Result(5000));
  EXPECT_EQ(r->GetType(), 4u);
  // The top-level name invalid is reserved and never resolves, so the failure does not depend on
  // the network.
  EXPECT_EQ(connectSHPSocket("no-such-host.invalid", 5, text, sizeof text), nullptr);
  // Compared to the letter, trailing space included.
  EXPECT_STREQ(text, "(no-such-host.invalid:5) Hostname(no-such-host.invalid) could not be resoved ");
}

TEST(SHPSocket, ResultsOutliveLaterFramesAndTheSocket) {
  TcpTestPeer peer([](int fd) {
    // All three frames go out in one write, so one read may bring several. Each result must then
    // own its bytes instead of pointing into a buffer that is used again.
    std::vector<uint8_t> all;
    for (const char* text : {"first", "second frame", ""}) {
      auto f = frame(kSHPStartWord, 20, static_cast<int32_t>(std::strlen(text)), text);
      all.insert(all.end(), f.begin(), f.end());
    }
    TcpTestPeer::WriteAll(fd, all.data(), all.size());
    waitForClient(fd);
  });
  // Declared outside the block, so both results outlive the socket that made them.
  CountedPtr<SHPResult> first;
  CountedPtr<SHPResult> second;
  {
    CountedPtr<SHPSocket> s(connectShp(peer));
    ASSERT_TRUE(s);
    first = CountedPtr<SHPResult>(s->Result(5000));
    second = CountedPtr<SHPResult>(s->Result(5000));
    CountedPtr<SHPResult> empty(s->Result(5000));
    ASSERT_EQ(empty->GetState(), kSHPComplete);
    EXPECT_EQ(empty->GetLength(), 0);
    EXPECT_EQ(empty->Size(), 0);
  }
  ASSERT_EQ(first->GetState(), kSHPComplete);
  ASSERT_EQ(second->GetState(), kSHPComplete);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->Data()), static_cast<size_t>(first->Size())), "first");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second->Data()), static_cast<size_t>(second->GetLength())),
            "second frame");
}

// After a first frame the socket reads each header with room for a body of
// that size: what comes along (the body, later frames, the frames after an
// impossible header) must come out whole and in order.
TEST(SHPSocket, FramesThatComeAlongALargerOneKeepTheirOrder) {
  // Against the room of 20000 left by the first frame, these bodies fit together, overrun it when
  // added up, or fill it exactly. The entry of 2000001 has no body, so the next header follows
  // directly after its 12 bytes.
  const std::vector<std::pair<int32_t, std::string>> later = {
      {100, std::string(100, 'b')},   {15000, std::string(15000, 'c')},
      {9000, std::string(9000, 'd')}, {2000001, ""},
      {2, "ok"},                      {0, ""},
      {20000, std::string(20000, 'e')}};
  TcpTestPeer peer([&later](int fd) {
    auto first = frame(kSHPStartWord, 1, 20000, std::string(20000, 'a'));
    TcpTestPeer::WriteAll(fd, first.data(), first.size());
    // Waits until the client has finished the first frame; only then is the room for reading ahead
    // at 20000.
    waitForClient(fd);
    std::vector<uint8_t> all;
    for (const auto& [length, payload] : later) {
      // The type comes from the frame's offset in the stream, which the client works out again.
      // The third frame starts at 112 + 15012 = 15124, and 15124 % 7 is 4, so its type is 14.
      auto f = frame(kSHPStartWord, 10 + static_cast<uint32_t>(all.size() % 7), length, payload);
      all.insert(all.end(), f.begin(), f.end());
    }
    TcpTestPeer::WriteAll(fd, all.data(), all.size());
    waitForClient(fd);
    // An impossible header first in a read, with a frame behind it.
    auto bad = frame(kSHPStartWord, 9, 2000001);
    auto ok = frame(kSHPStartWord, 5, 2, "ok");
    bad.insert(bad.end(), ok.begin(), ok.end());
    TcpTestPeer::WriteAll(fd, bad.data(), bad.size());
    waitForClient(fd);
  });
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  CountedPtr<SHPResult> first(s->Result(5000));
  ASSERT_EQ(first->GetState(), kSHPComplete);
  ASSERT_EQ(first->GetLength(), 20000);
  char text[kTcpTextSize];
  // A bare byte without a header, which only wakes the peer's script.
  ASSERT_TRUE(s->SendRaw("x", 1, text, sizeof text));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it all arrive
  size_t offset = 0;
  for (const auto& [length, payload] : later) {
    CountedPtr<SHPResult> r(s->Result(5000));
    ASSERT_EQ(r->GetState(), kSHPComplete) << r->GetErrorText();
    // Goes by the announced length, as the payload listed for this entry is empty. Result carries
    // on with the next frame after an error frame, where Listen stops.
    if (length > kSHPMaxPayload) {
      EXPECT_EQ(r->GetType(), kSHPErrorType);
      EXPECT_STREQ(reinterpret_cast<const char*>(r->Data()), "Bad SHP packet size=2000001");
    } else {
      EXPECT_EQ(r->GetType(), 10 + offset % 7);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->Data()), static_cast<size_t>(r->GetLength())), payload);
    }
    // Adds the payload actually sent, not the announced length, so the impossible frame counts for
    // its header's 12 bytes alone.
    offset += 12 + payload.size();
  }
  ASSERT_TRUE(s->SendRaw("x", 1, text, sizeof text));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  CountedPtr<SHPResult> error(s->Result(5000));
  ASSERT_EQ(error->GetState(), kSHPComplete) << error->GetErrorText();
  EXPECT_EQ(error->GetType(), kSHPErrorType);
  CountedPtr<SHPResult> ok(s->Result(5000));
  ASSERT_EQ(ok->GetState(), kSHPComplete);
  EXPECT_EQ(ok->GetType(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ok->Data()), static_cast<size_t>(ok->GetLength())), "ok");
  // Releases the script's last wait, so the peer can finish.
  ASSERT_TRUE(s->SendRaw("x", 1, text, sizeof text));
}

namespace {

// What the peer read: each frame's header and payload bytes as they came.
std::vector<std::vector<uint8_t>> readFrames(int fd, size_t count) {
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < count; ++i) {
    std::vector<uint8_t> f(12);
    // A connection that ends early yields fewer frames, and the caller's count shows it.
    if (!TcpTestPeer::ReadExact(fd, f.data(), f.size())) break;
    // Growing the vector keeps the header already read; the body length comes from bytes 8 to 11.
    f.resize(12 + shpReadU32(f.data() + 8));
    if (!TcpTestPeer::ReadExact(fd, f.data() + 12, f.size() - 12)) break;
    frames.push_back(f);
  }
  return frames;
}

}  // namespace

// A readied payload goes out as the bytes ready made of it, whole and in
// order; a long one in two pieces, the first ending on a 16-byte boundary.
// A piece that cannot be readied still goes, so the next frame is read as
// it should be, and the send reports the failure.
TEST(SHPSocket, ReadiedPayloadsGoOutAsReadiedAndWhole) {
  // The lengths sit on both sides of 16384, where sending changes from one piece to two. 65549 is
  // no multiple of 16, so its last piece ends off a boundary, and 2000000 is the largest allowed.
  const std::vector<int32_t> lengths = {0, 100, 16383, 16384, 65536, 65549, 2000000};
  std::promise<std::vector<std::vector<uint8_t>>> got;
  // Two more than the lengths: the frame whose second piece fails and the one sent after it.
  TcpTestPeer peer([&](int fd) { got.set_value(readFrames(fd, lengths.size() + 2)); });
  CountedPtr<SHPSocket> s(connectShp(peer));
  ASSERT_TRUE(s);
  std::vector<std::vector<uint8_t>> expected;
  for (int32_t length : lengths) {
    std::vector<uint8_t> payload(static_cast<size_t>(length));
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + 3);
    // Built before the send, because the callback changes the payload in place.
    std::vector<uint8_t> wire = frame(kSHPStartWord, 33, length);
    for (uint8_t b : payload) wire.push_back(b ^ 0x5A);
    expected.push_back(wire);
    std::vector<std::pair<int32_t, int32_t>> pieces;
    char text[kTcpTextSize] = "";
    // The callback is told the start and size of a piece and must have its bytes ready on return;
    // here it flips each with 0x5A. Flipping a byte twice would restore it, so a piece readied
    // twice would show on the wire.
    ASSERT_TRUE(s->SendReadied(33, payload.data(), length, [&](int32_t from, int32_t n) {
      pieces.emplace_back(from, n);
      for (int32_t i = from; i < from + n; ++i) payload[static_cast<size_t>(i)] ^= 0x5A;
      return true;
    }, text, sizeof text)) << text;
    int32_t at = 0;
    for (const auto& [from, n] : pieces) {
      // Each piece must start where the last one ended, without gap or overlap, and together they
      // must reach the full length.
      EXPECT_EQ(from, at) << length;
      at += n;
    }
    EXPECT_EQ(at, length);
    // An empty payload never calls ready, 16383 bytes call it once and 16384 twice.
    EXPECT_EQ(pieces.size(), length >= 16384 ? 2u : length > 0 ? 1u : 0u) << length;
    if (pieces.size() == 2) {
      EXPECT_EQ(pieces[0].second % 16, 0) << length;
    }
  }
  std::vector<uint8_t> payload(40000, 1);
  char text[kTcpTextSize] = "";
  // Succeeds only for the piece that starts at 0, so the second of the two fails.
  EXPECT_FALSE(s->SendReadied(34, payload.data(), 40000, [](int32_t from, int32_t) { return from == 0; }, text,
                              sizeof text));
  EXPECT_STREQ(text, kSHPNotReadied);
  // The callback changed nothing, so all 40000 bytes are expected as they were, the failed piece
  // included.
  expected.push_back(frame(kSHPStartWord, 34, 40000, std::string(40000, '\1')));
  // Arrives as a frame of its own only if the failed send still put out every byte its header
  // announced.
  ASSERT_TRUE(s->Send(35, "after", 5, text, sizeof text)) << text;
  expected.push_back(frame(kSHPStartWord, 35, 5, "after"));
  auto future = got.get_future();
  // The limit turns a stalled peer into a failed test instead of a hang.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const std::vector<std::vector<uint8_t>> frames = future.get();
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(frames[i] == expected[i]) << i;
}
