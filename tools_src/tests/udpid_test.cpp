/*
 * Tests the UDP identification client against small servers whose handlers decide what goes back.
 * reply() builds a datagram, answerWith() turns it into a handler, and query() makes one request
 * and folds the result into an Outcome. From there the tests vary one thing at a time: the size or
 * leading number of the reply, its sender, the length of its text, or silence. The last test
 * covers queryUdpId, which can also compare the text with an expected one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/udpid.h"
#include "testing/udppeer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lays out the leading number at 0, the text from 4 and the value at 260, which makes 264 bytes.
// The size is applied last, so 263 cuts off the last byte of the value and 265 adds a zero. The
// text gets no terminator of its own; it ends at the zero fill only if it is shorter than its
// field.
Bytes reply(const std::string& text, int32_t value, size_t size = kUdpIdReplySize, int32_t first = kUdpIdMagic) {
  Bytes r(kUdpIdReplySize, 0);
  std::memcpy(r.data(), &first, 4);  // little-endian host
  std::memcpy(r.data() + 4, text.data(), std::min<size_t>(text.size(), kUdpIdTextSize));
  std::memcpy(r.data() + 260, &value, 4);
  r.resize(size, 0);
  return r;
}

// The request is the number 1001 as four little-endian bytes: 0x03E9 is sent as E9 03 00 00.
bool isRequest(const Bytes& d) { return d == Bytes{0xE9, 0x03, 0, 0}; }

// A server that answers each request with the given datagram.
UdpTestPeer::Handler answerWith(Bytes answer) {
  // Captures the datagram by value, because the handler runs after answerWith() has returned.
  return [answer](UdpTestPeer& peer, const Bytes& d, const sockaddr_in& from) {
    if (isRequest(d)) peer.Reply(from, answer.data(), answer.size());
  };
}

// On success text is the server's text, otherwise the error message, so check ok before reading
// it.
struct Outcome {
  bool ok;
  std::string text;
  int32_t value;
};

Outcome query(int port) {
  CountedPtr<UdpIDclient> c(newUdpIDclient("127.0.0.1", port));
  char text[kUdpIdTextSize] = "";
  int32_t value = -1;
  char error[256] = "";
  const bool ok = c->Query(text, sizeof text, value, error, sizeof error);
  return {ok, ok ? std::string(text) : std::string(error), value};
}

}  // namespace

TEST(UdpIDclient, WellFormedReply) {
  UdpTestPeer server(answerWith(reply("QV-NC-Server", 7)));
  Outcome o = query(server.Port());
  EXPECT_TRUE(o.ok) << o.text;
  EXPECT_EQ(o.text, "QV-NC-Server");
  EXPECT_EQ(o.value, 7);
}

TEST(UdpIDclient, MalformedRepliesAreServerErrors) {
  // One byte short, one byte long, a wrong leading number, and an empty datagram.
  const Bytes cases[] = {reply("x", 1, 263), reply("x", 1, 265), reply("x", 1, kUdpIdReplySize, 1002), Bytes{}};
  for (const Bytes& answer : cases) {
    UdpTestPeer server(answerWith(answer));
    Outcome o = query(server.Port());
    EXPECT_FALSE(o.ok) << answer.size();
    EXPECT_EQ(o.text, "Server error") << answer.size();
  }
}

TEST(UdpIDclient, SilentServerIsNotResponding) {
  UdpTestPeer server([](UdpTestPeer&, const Bytes&, const sockaddr_in&) {});
  Outcome o = query(server.Port());
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.text, "Server not responding");
}

TEST(UdpIDclient, TextEndsInsideItsField) {
  // 300 characters fill the 256-byte field with no zero in it, so the client must end the text
  // itself: 255 characters and a terminator.
  UdpTestPeer server(answerWith(reply(std::string(300, 'A'), 3)));
  Outcome o = query(server.Port());
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.text, std::string(255, 'A'));
  EXPECT_EQ(o.value, 3);
}

TEST(UdpIDclient, RepliesFromElsewhereAreIgnored) {
  // A stranger answers first with a well-formed reply; it is dropped and
  // the server's own answer is taken.
  UdpTestPeer server([](UdpTestPeer& peer, const Bytes& d, const sockaddr_in& from) {
    if (!isRequest(d)) return;
    Bytes fake = reply("Impostor", 99);
    UdpTestPeer::SendFromElsewhere(from, fake.data(), fake.size());
    Bytes real = reply("Real", 5);
    peer.Reply(from, real.data(), real.size());
  });
  Outcome o = query(server.Port());
  ASSERT_TRUE(o.ok) << o.text;
  EXPECT_EQ(o.text, "Real");
  EXPECT_EQ(o.value, 5);

  UdpTestPeer silent([](UdpTestPeer&, const Bytes& d, const sockaddr_in& from) {
    if (!isRequest(d)) return;
    Bytes fake = reply("Impostor", 99);
    UdpTestPeer::SendFromElsewhere(from, fake.data(), fake.size());
  });
  o = query(silent.Port());
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.text, "Server not responding");
}

// The text handed back is the caller's copy: the next reply the client
// receives does not change it.
TEST(UdpIDclient, TextIsTheCallersCopy) {
  // Declared before the server, whose handler holds a reference to it, so it outlives the handler.
  int answered = 0;
  UdpTestPeer server([&answered](UdpTestPeer& peer, const Bytes& d, const sockaddr_in& from) {
    if (!isRequest(d)) return;
    ++answered;
    Bytes r = reply(answered == 1 ? "First" : "Second", answered);
    peer.Reply(from, r.data(), r.size());
  });
  CountedPtr<UdpIDclient> c(newUdpIDclient("127.0.0.1", server.Port()));
  char first[kUdpIdTextSize] = "", second[kUdpIdTextSize] = "", error[256] = "";
  int32_t value = 0;
  ASSERT_TRUE(c->Query(first, sizeof first, value, error, sizeof error)) << error;
  ASSERT_TRUE(c->Query(second, sizeof second, value, error, sizeof error)) << error;
  EXPECT_STREQ(first, "First");
  EXPECT_STREQ(second, "Second");
  EXPECT_EQ(value, 2);

  // Four bytes hold three characters and the terminator; a short buffer cuts the text and the
  // query still succeeds.
  char small[4] = "";
  ASSERT_TRUE(c->Query(small, sizeof small, value, error, sizeof error)) << error;
  EXPECT_STREQ(small, "Sec");
}

TEST(queryUdpId, ExpectedTextIsCaseSensitive) {
  UdpTestPeer server(answerWith(reply("NCServer", 12)));
  int32_t value = -1;
  EXPECT_FALSE(queryUdpId("127.0.0.1", server.Port(), value, "ncserver"));
  // A text that does not match leaves the caller's value untouched.
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(queryUdpId("127.0.0.1", server.Port(), value, "NCServer"));
  EXPECT_EQ(value, 12);
  // Reset so that the 12 below can come only from this call, in which null accepts any text.
  value = -1;
  EXPECT_TRUE(queryUdpId("127.0.0.1", server.Port(), value, nullptr));
  EXPECT_EQ(value, 12);
}
