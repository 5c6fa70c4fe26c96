/*
 * Checks the UDP link between the log manager and a log viewer, from single datagrams up to whole
 * sessions. Commands are built as raw bytes and go first straight to the dispatcher, with a parent
 * that notes the calls, and later to a live transport from a socket playing the viewer. A session
 * has a fixed order: Init sends a request and waits for an answer, and only then do records go
 * out. What the transport sends is compared with bytes assembled here by hand, so the encoder is
 * not checked against itself.
 */
#include "qvtoolslib/msgmgrtrans_udp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/locks.h"
#include "testing/tempfolder.h"
#include "testing/udppeer.h"
#include "tools_src/msgmgr_impl.h"

namespace {

std::vector<uint8_t> typeCommand(uint32_t code, uint32_t type) {
  std::vector<uint8_t> b(8);
  storeLE32(b.data(), code);
  storeLE32(b.data() + 4, type);
  return b;
}

// The name starts at byte 4 and is cut to length - 4 bytes, with zeros after it. At the default
// 64, a name of 59 characters keeps a NUL in byte 63, while one of 60 leaves no room for it. The
// length must be at least 4 to hold the code.
std::vector<uint8_t> nameCommand(uint32_t code, const std::string& name, size_t length = 64) {
  std::vector<uint8_t> b(length, 0);
  storeLE32(b.data(), code);
  std::memcpy(b.data() + 4, name.data(), std::min(name.size(), length - 4));
  return b;
}

// The 368 bytes a record must have on the wire, built here field by field.
std::vector<uint8_t> expectedWire(uint32_t type, uint64_t time, const std::string& source,
                                  const std::string& object, const std::string& text) {
  std::vector<uint8_t> b(368, 0);
  // Only the first 8 of these 16 bytes are copied. The type is cut to its low byte, so this serves
  // types below 256.
  const uint8_t head[16] = {'$', 'P', '4', 'Y', static_cast<uint8_t>(type), 0, 0, 0};
  std::memcpy(b.data(), head, 8);
  for (int i = 0; i < 8; ++i) b[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(time >> (8 * i));
  // The fields are 64, 32 and 256 bytes wide: 16 + 64 = 80, 80 + 32 = 112 and 112 + 256 = 368.
  // Each copy stops one byte short of its field, which keeps the closing zero.
  std::memcpy(b.data() + 16, source.data(), std::min<size_t>(source.size(), 63));
  std::memcpy(b.data() + 80, object.data(), std::min<size_t>(object.size(), 31));
  std::memcpy(b.data() + 112, text.data(), std::min<size_t>(text.size(), 255));
  return b;
}

// Notes each call as text, in order of arrival. The handshake test reads the list while the
// transport may still be adding to it, so both sides lock, and calls() hands out a copy.
class RecordingParent : public MsgMgrTransportParent {
 public:
  void EnableType(int t) override { add("enable " + std::to_string(t)); }
  void DisableType(int t) override { add("disable " + std::to_string(t)); }
  void RemoveName(const char* n) override { add(std::string("unmute ") + n); }
  void AddName(const char* n) override { add(std::string("mute ") + n); }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lk(m);
    return seen;
  }

 private:
  void add(const std::string& s) {
    std::lock_guard<std::mutex> lk(m);
    seen.push_back(s);
  }
  std::mutex m;
  std::vector<std::string> seen;
};

TEST(LogViewerCommands, AcceptedAndIgnoredDatagrams) {
  struct Case {
    std::vector<uint8_t> bytes;
    // The expected return value: true from 4 bytes up, even when the datagram holds no usable
    // command.
    bool answer;
    const char* call;  // null: no call
  };
  // One byte short of a full type: still an answer, but no call may come of it.
  std::vector<uint8_t> shortTypeCommand = typeCommand(kLogCmdEnableType, 3);
  shortTypeCommand.resize(7);
  // Named so that the pointer the table takes from it stays valid through the loop.
  const std::string mute59 = "mute " + std::string(59, 'y');
  Case cases[] = {
      {{1, 2, 3}, false, nullptr},
      {{9, 9, 9, 9}, true, nullptr},
      {typeCommand(kLogCmdDisableType, 14), true, "disable 14"},
      {typeCommand(kLogCmdDisableType, 13), true, nullptr},
      {typeCommand(kLogCmdEnableType, 15), true, nullptr},
      {typeCommand(kLogCmdEnableType, 12), true, "enable 12"},
      {typeCommand(kLogCmdEnableType, 0), true, "enable 0"},
      {shortTypeCommand, true, nullptr},
      {nameCommand(kLogCmdMuteName, "Dev"), true, "mute Dev"},
      {nameCommand(kLogCmdUnmuteName, "ALL"), true, "unmute ALL"},
      {nameCommand(kLogCmdMuteName, std::string(60, 'x')), true, nullptr},  // no NUL in 60 bytes
      {nameCommand(kLogCmdMuteName, std::string(59, 'y')), true, mute59.c_str()},  // NUL in byte 63
      {nameCommand(kLogCmdMuteName, "Dev", 63), true, nullptr},  // too short
  };
  for (const auto& c : cases) {
    RecordingParent parent;
    EXPECT_EQ(dispatchLogViewerCommand(c.bytes.data(), static_cast<int>(c.bytes.size()), &parent), c.answer);
    auto calls = parent.calls();
    if (c.call == nullptr) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.call;
      EXPECT_EQ(calls[0], c.call);
    }
  }
}

// Tests move the log viewer's port through the environment; anything that
// is no port leaves the program's own.
TEST(LogViewerPort, TheEnvironmentMovesItOnlyToAPort) {
  const struct {
    // Null means unset. 1 and 65535 are the accepted ends, and "12ab" must be refused whole, not
    // read as 12.
    const char* value;
    int port;
  } cases[] = {{nullptr, 9901}, {"", 9901},      {"40123", 40123}, {"1", 1},       {"65535", 65535},
               {"0", 9901},     {"65536", 9901}, {"-5", 9901},     {"12ab", 9901}, {"port", 9901}};
  for (const auto& c : cases) {
    ScopedEnv env("QV_LOG_VIEWER_PORT", c.value);
    EXPECT_EQ(logViewerPort(9901), c.port) << (c.value != nullptr ? c.value : "(unset)");
  }
}

TEST(MsgMgrTransportUDP, HandshakeRecordsAndCommands) {
  UdpPlainPeer viewer;  // a log viewer stand-in
  std::string source(100, 'S');  // cut to 63 in every record
  CountedPtr<MsgMgrTransport> t(newMsgMgrTransportUDP(source.c_str(), "localhost", viewer.port()));
  RecordingParent parent;
  t->SetParent(&parent);
  // Init blocks until the viewer answers, so it runs on its own thread while this one plays the
  // viewer.
  auto init = std::async(std::launch::async, [&] { return t->Init(); });
  auto request = viewer.Receive();
  ASSERT_EQ(request.size(), 368u);
  // The send time cannot be known beforehand, so it is taken from the request itself; the
  // comparison really checks the other 360 bytes.
  uint64_t time = loadLE64(request.data() + 8);
  EXPECT_EQ(request, expectedWire(8, time, source, "", "LOGMSG_INIT_REQUEST"));
  EXPECT_EQ(viewer.lastSender().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  viewer.Reply({0, 0, 0, 0});  // any 4 bytes answer
  ASSERT_TRUE(init.get());

  LogRecord r;
  std::string longText(300, 'T');
  logRecordMake(&r, 12, "ignored", "Obj", longText.c_str());
  // A fixed time makes the whole record predictable; it goes out low byte first, as EF BE 00 00 00
  // 00 DA 01.
  r.time = 0x01DA00000000BEEFull;
  ASSERT_TRUE(t->Send(r));
  EXPECT_EQ(viewer.Receive(), expectedWire(12, r.time, source, "Obj", longText));

  viewer.Reply(typeCommand(kLogCmdDisableType, 9));
  viewer.Reply(nameCommand(kLogCmdMuteName, "Dev"));
  viewer.Reply(nameCommand(kLogCmdUnmuteName, "all"));
  viewer.Reply(typeCommand(kLogCmdEnableType, 14));
  // The commands are handled on another thread, so poll until all four calls are in, with at most
  // 5 s of sleeps.
  for (int i = 0; i < 1000 && parent.calls().size() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(parent.calls(), (std::vector<std::string>{"disable 9", "mute Dev", "unmute all", "enable 14"}));
  t->Close();
  EXPECT_FALSE(t->Send(r));
}

TEST(MsgMgrTransportUDP, AnswersFromAnyoneButTheViewerAreIgnored) {
  UdpPlainPeer viewer, stranger;  // log viewer stand-ins
  CountedPtr<MsgMgrTransport> t(newMsgMgrTransportUDP("qvstudio", "127.0.0.1", viewer.port()));
  RecordingParent parent;
  t->SetParent(&parent);
  auto init = std::async(std::launch::async, [&] { return t->Init(); });
  ASSERT_EQ(viewer.Receive().size(), 368u);
  // Aims the stranger at the address the request came from, so its datagram reaches the waiting
  // socket and only its sender is wrong.
  stranger.setLastSender(viewer.lastSender());
  stranger.Reply(typeCommand(kLogCmdDisableType, 14));
  EXPECT_FALSE(init.get());  // no answer from the viewer within 2 s
  EXPECT_TRUE(parent.calls().empty());
}

TEST(MsgMgrTransportUDP, NoViewerNoLogging) {
  UdpPlainPeer viewer;  // a log viewer stand-in
  // The .invalid domain is reserved and does not resolve, so there is no viewer to shake hands
  // with.
  CountedPtr<MsgMgrTransport> t(newMsgMgrTransportUDP("qvstudio", "no-such-host.invalid", viewer.port()));
  EXPECT_FALSE(t->Init());
  LogRecord r;
  EXPECT_FALSE(t->Send(r));
}

// The manager over the UDP transport: the viewer's commands change what
// it sends.
TEST(MsgMgrTransportUDP, CommandsChangeWhatTheManagerSends) {
  UdpPlainPeer viewer;  // a log viewer stand-in
  MsgMgrImpl mgr;
  ASSERT_TRUE(mgr.SetTransport(CountedPtr<MsgMgrTransport>(newMsgMgrTransportUDP("qvstudio", "localhost", viewer.port()))));
  LogRecord r;
  logRecordMake(&r, 9, "x", "Dev", "warning one");
  // The record is posted before any handshake, yet the viewer sees the request first; the record
  // must wait and follow the answer.
  ASSERT_TRUE(mgr.Post(r));
  ASSERT_EQ(viewer.Receive().size(), 368u);  // the handshake request
  viewer.Reply({1, 2, 3, 4});
  auto got = viewer.Receive();
  ASSERT_EQ(got.size(), 368u);
  EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 112), "warning one");
  EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 16), "qvstudio");

  // Commands take effect some time after they are sent, so each one is polled for, with at most 4
  // s of sleeps, before the next step relies on it.
  auto waitUntil = [&](auto cond) {
    for (int i = 0; i < 2000 && !cond(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return cond();
  };
  viewer.Reply(typeCommand(kLogCmdDisableType, 9));
  ASSERT_TRUE(waitUntil([&] { return !mgr.IsEnabled(9, "Dev"); }));
  EXPECT_FALSE(mgr.Post(r));
  // Sent in capitals and asked in small letters: muting ignores case.
  viewer.Reply(nameCommand(kLogCmdMuteName, "DEV"));
  ASSERT_TRUE(waitUntil([&] { return !mgr.IsEnabled(8, "dev"); }));
  viewer.Reply(nameCommand(kLogCmdUnmuteName, "ALL"));
  ASSERT_TRUE(waitUntil([&] { return mgr.IsEnabled(8, "dev"); }));
  viewer.Reply(typeCommand(kLogCmdEnableType, 14));
  ASSERT_TRUE(waitUntil([&] { return mgr.IsEnabled(9, "Dev"); }));
  logRecordMake(&r, 9, "x", "Dev", "warning two");
  ASSERT_TRUE(mgr.Post(r));
  // The post refused above must have sent nothing, or its "warning one" would be received here
  // instead.
  got = viewer.Receive();
  ASSERT_EQ(got.size(), 368u);
  EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 112), "warning two");
}

}  // namespace
