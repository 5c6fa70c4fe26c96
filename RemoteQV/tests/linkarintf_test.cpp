// The server administration against P5 playing a network controller's
// server, straight and through the relay stub: every operation's request
// and what the server kept, failures with their texts, and firmware loading
// from S-record files made by objcopy.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "RemoteNetworkControllerIntf/shpreplies.h"
#include "RemoteQV/linkarintf.h"
#include "model/asyncprogress.h"
#include "model/controllerrt.h"
#include "qvtoolslib/bstream.h"
#include "remotestore.h"
#include "testing/fakes/fakeclock.h"
#include "testing/fakes/logcapture.h"
#include "testing/remote/ncserverpeer.h"
#include "testing/remote/shpreplywriters.h"
#include "testing/srecfile.h"
#include "testing/tempfolder.h"

namespace {

// Every call of the monitor, in order.
class SequenceMonitor : public AsyncProgressMonitor {
 public:
  // Each call is kept as one line of text, the method's word and then its arguments, so that
  // progress(1, 2) becomes "progress 1 2". The tests compare these lines exactly, so a change of
  // format here breaks their expected lists.
  void progress(int32_t done, int32_t total) override { add("progress " + std::to_string(done) + " " + std::to_string(total)); }
  void error(const char* text, int32_t page, int32_t pages) override {
    add(std::string("error ") + text + " " + std::to_string(page) + " " + std::to_string(pages));
  }
  void complete() override { add("complete"); }
  void note(const char* text, int32_t a, int32_t b) override {
    add(std::string("note ") + text + " " + std::to_string(a) + " " + std::to_string(b));
  }
  // Returns a copy made under the lock, so the caller can compare it while another thread may
  // still be adding calls.
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> g(mutex_);
    return calls_;
  }

 private:
  void add(std::string s) {
    std::lock_guard<std::mutex> g(mutex_);
    calls_.push_back(std::move(s));
  }
  // Guards calls_, which is read and changed only with this held.
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Builds the status record for the scripted server by running a filled CtrlStatus through
// writeCtrlStatus and leaving out the first 12 bytes of the stream.
std::vector<uint8_t> statusRecord(uint64_t timeValue) {
  CtrlStatus s;
  s.ncTimeValue = timeValue;
  // Differs from ncTimeValue, so a reader that mixes up the two fields is noticed.
  s.time = 0x01D5C0F3A0000000ULL;
  std::snprintf(s.versionText, sizeof s.versionText, "NC 4.2");
  std::unique_ptr<bStreamPlus> out(newbStreamPlusMem());
  {
    // The inner block ends the writer's life before the stream's bytes are read below.
    pStreamWriter w(out.get(), 1, 1);
    writeCtrlStatus(w, s, 103);
  }
  return {out->Data() + 12, out->Data() + out->StreamSize()};
}

// One server and an interface to it, straight or through the relay.
class LinkarFixture : public ::testing::TestWithParam<bool> {
 protected:
  // The relay is shared by the tests of this process, so it is reset before it gets this test's
  // script. A direct peer belongs to the fixture and must exist before its port can be asked for.
  void SetUp() override {
    if (cloud()) {
      TestRelay::get().reset();
      TestRelay::get().setScript(server_.Script());
      intf_.reset(newLinkarIntfCloud("plant-7"));
    } else {
      direct_ = std::make_unique<DirectServerPeer>("Linkar", 130, server_.Script());
      intf_.reset(newLinkarIntfDirect("127.0.0.1", direct_->Port()));
    }
    ASSERT_NE(intf_, nullptr);
  }
  void TearDown() override {
    // The interface goes first, while the relay or direct peer it talks to is still set up.
    intf_.reset();
    if (cloud()) TestRelay::get().reset();
  }
  bool cloud() const { return GetParam(); }
  // direct_ is null in a cloud run, so tests reach the peer through here and not through the
  // member.
  ShpServerPeer& peer() { return cloud() ? TestRelay::get().peer().Server() : direct_->Server(); }
  // The commands this test sent, by id and request version.
  std::vector<std::pair<int32_t, int32_t>> sent() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const PeerCommand& c : peer().Commands()) {
      // The version is read from bytes 4 and 5, low byte first: 0x70 0x00 gives 112. A request
      // shorter than 8 bytes is listed with -1, so it can't pass for a real version.
      const int32_t version = c.request.size() >= 8 ? static_cast<int32_t>(c.request[4] | c.request[5] << 8) : -1;
      out.emplace_back(c.id, version);
    }
    return out;
  }
  // The name is the same each time, so a second call in a test puts its text in place of the
  // first.
  std::string write(const std::string& text) {
    folder_.write("fw.s19", text);
    return folder_.file("fw.s19");
  }

  // Declared first and so destroyed last: the direct peer is given this object's script, and the
  // interface talks to that peer. Keep these three members in this order.
  NcServerScript server_;
  std::unique_ptr<DirectServerPeer> direct_;
  std::unique_ptr<LinkarIntf> intf_;
  TempFolder folder_;
  char text_[256] = {};
};

TEST_P(LinkarFixture, StartStopClearAndTime) {
  // The clock counts 100 ns ticks from 1601. The first number is midnight on 2020-01-01; 13:04:05
  // is added as seconds times 10,000,000 and 250 ms as 250 times 10,000.
  FakeClock clock(132223104000000000ULL + 10000000ULL * (3600 * 13 + 60 * 4 + 5) + 10000 * 250);
  // Commands sent before this point are cut from the list at the end. The count is taken ahead of
  // SetClientName, so the final list of four also shows that setting the name sends no command of
  // its own.
  const size_t before = peer().Commands().size();
  ASSERT_TRUE(intf_->SetClientName("admin-pw"));
  ASSERT_TRUE(intf_->StartServer(text_, sizeof text_)) << text_;
  EXPECT_TRUE(server_.Running());
  EXPECT_EQ(peer().Commands().back().clientText, "admin-pw");
  ASSERT_TRUE(intf_->StopServer(text_, sizeof text_)) << text_;
  EXPECT_FALSE(server_.Running());
  ASSERT_TRUE(intf_->ClearServerDef(text_, sizeof text_)) << text_;
  EXPECT_EQ(server_.Clears(), 1);
  ASSERT_TRUE(intf_->qvssidResetTime(text_, sizeof text_)) << text_;
  // 2020-01-01 was a Wednesday.
  EXPECT_EQ(server_.Clock(), (std::vector<uint16_t>{2020, 1, 3, 1, 13, 4, 5, 250}));
  auto ids = sent();
  ids.erase(ids.begin(), ids.begin() + static_cast<long>(before));
  EXPECT_EQ(ids, (std::vector<std::pair<int32_t, int32_t>>{{14108, 112}, {14109, 112}, {14110, 112}, {14111, 112}}));
}

TEST_P(LinkarFixture, ConfigurationRoundTripsAndItsSecretIsNeverLogged) {
  LogCapture log;
  ServerConfig config("ntp.plant.lan");
  // Text 0 is the secret: it must come back whole from GetConfigFile, yet not be readable in the
  // kept record or the log.
  config.SetText(0, "plant-secret-9");
  config.SetText(1, "first");
  config.optionByte = 3;
  config.optionValue = 0.25f;
  config.finalValue = 41;
  ASSERT_TRUE(intf_->SendConfigFile(config, text_, sizeof text_)) << text_;
  const std::vector<uint8_t> kept = server_.ConfigRecord();
  ASSERT_GE(kept.size(), 12u);
  // The record starts with 3006, low byte first: 0xBE, 0x0B.
  EXPECT_EQ(kept[0] | kept[1] << 8, 3006);
  EXPECT_EQ(std::string(kept.begin(), kept.end()).find("plant-secret-9"), std::string::npos);
  // Built with another name, so "ntp.plant.lan" in text 3 can only have come from the server.
  ServerConfig back("other");
  ASSERT_TRUE(intf_->GetConfigFile(back, text_, sizeof text_)) << text_;
  EXPECT_STREQ(back.Text(0), "plant-secret-9");
  EXPECT_STREQ(back.Text(1), "first");
  EXPECT_STREQ(back.Text(3), "ntp.plant.lan");
  EXPECT_EQ(back.optionByte, 3);
  EXPECT_EQ(back.optionValue, 0.25f);
  EXPECT_EQ(back.finalValue, 41u);
  // The interface is ended and the log flushed before the search, so messages written late are
  // searched too.
  intf_.reset();
  theMsgMgr.Flush();
  EXPECT_FALSE(log->Contains("plant-secret-9"));
}

TEST_P(LinkarFixture, AddressesRoundTrip) {
  ServerAddressConfig a;
  std::snprintf(a.text[0], sizeof a.text[0], "10.0.0.7");
  std::snprintf(a.text[2], sizeof a.text[2], "10.0.0.1");
  a.value = 3;
  ASSERT_TRUE(intf_->qvssidSetIPCongif(a, text_, sizeof text_)) << text_;
  ServerAddressConfig back;
  ASSERT_TRUE(intf_->qvssidGetIPCongif(back, text_, sizeof text_)) << text_;
  EXPECT_STREQ(back.text[0], "10.0.0.7");
  EXPECT_STREQ(back.text[2], "10.0.0.1");
  EXPECT_EQ(back.value, 3);
}

TEST_P(LinkarFixture, StatusAndPing) {
  // The eight bytes of the value all differ, so a swapped or cut-off half would show. PingStatus
  // must give this same value.
  server_.SetStatusRecord(statusRecord(0x1122334455667788ULL));
  CtrlStatus status;
  ASSERT_TRUE(intf_->CtrlGetStatus(status, text_, sizeof text_)) << text_;
  EXPECT_STREQ(status.versionText, "NC 4.2");
  uint64_t value = 0;
  ASSERT_TRUE(intf_->PingStatus(value, text_, sizeof text_)) << text_;
  EXPECT_EQ(value, 0x1122334455667788ULL);
}

TEST_P(LinkarFixture, FailuresGiveTheServersText) {
  server_.FailNext(14108, PeerReply::status(101005, "Server definition missing"));
  EXPECT_FALSE(intf_->StartServer(text_, sizeof text_));
  EXPECT_STREQ(text_, "Server definition missing");
  // A reply that is done but carries no status counts as a failure, with a text from the interface
  // itself. FailNext holds for one command, so the next StopServer succeeds.
  server_.FailNext(14109, PeerReply::done());
  EXPECT_FALSE(intf_->StopServer(text_, sizeof text_));
  EXPECT_STREQ(text_, "Unexpected response type");
  EXPECT_TRUE(intf_->StopServer(text_, sizeof text_)) << text_;
}

TEST_P(LinkarFixture, AFirmwareOfOneChunkThenTheClosingMessage) {
  if (!haveObjcopy()) GTEST_SKIP() << "objcopy is not installed";
  std::vector<uint8_t> firmware(63900);
  // The bytes count up and wrap after 255, so a lost or shifted stretch changes the content.
  std::iota(firmware.begin(), firmware.end(), 0);
  const std::string path = write(joinSRecordFiles({objcopySRecords(folder_.path(), firmware, 0x08000000)}));
  SequenceMonitor monitor;
  ASSERT_TRUE(intf_->qvssidSetS19(path.c_str(), &monitor, text_, sizeof text_)) << text_;
  // The total is the number of chunks plus one for the closing message: one chunk gives 2.
  EXPECT_EQ(monitor.calls(), (std::vector<std::string>{"progress 1 2",
                                                       "note Loading new firmware into flash memory 11 11",
                                                       "progress 2 2", "complete"}));
  const NcFirmware got = server_.Firmware();
  EXPECT_EQ(got.total, 63900u);
  EXPECT_EQ(got.count, 1u);
  EXPECT_EQ(got.loadAddress, 0x08000000u);
  EXPECT_EQ(got.indexes, std::vector<uint32_t>{1});
  EXPECT_TRUE(got.bytes == firmware);
  EXPECT_TRUE(got.closed);
  auto ids = sent();
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.back(), std::make_pair(14115, 100));
}

TEST_P(LinkarFixture, SevenBytesGoWithATotalOfEightInTwoChunks) {
  if (!haveObjcopy()) GTEST_SKIP() << "objcopy is not installed";
  const std::vector<uint8_t> seven{9, 8, 7, 6, 5, 4, 3};
  std::string path = write(joinSRecordFiles({objcopySRecords(folder_.path(), seven, 0x400)}));
  ASSERT_TRUE(intf_->qvssidSetS19(path.c_str(), nullptr, text_, sizeof text_)) << text_;
  // The length is rounded up to a multiple of 4 and filled with zeros: 7 becomes 8 and 63,901
  // becomes 63,904, while the 63,900 of the test above stays as it is.
  EXPECT_EQ(server_.Firmware().total, 8u);
  EXPECT_EQ(server_.Firmware().bytes, (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 0}));
  // 63,901 bytes take two chunks.
  std::vector<uint8_t> big(63901, 0x5A);
  path = write(joinSRecordFiles({objcopySRecords(folder_.path(), big, 0x400)}));
  SequenceMonitor monitor;
  ASSERT_TRUE(intf_->qvssidSetS19(path.c_str(), &monitor, text_, sizeof text_)) << text_;
  EXPECT_EQ(server_.Firmware().indexes, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(server_.Firmware().total, 63904u);
  EXPECT_EQ(monitor.calls().front(), "progress 1 3");
  EXPECT_EQ(monitor.calls().back(), "complete");
}

TEST_P(LinkarFixture, AFileThatGoesBackOrIsCorruptSendsNothing) {
  if (!haveObjcopy()) GTEST_SKIP() << "objcopy is not installed";
  const std::vector<uint8_t> a(32, 1);
  const size_t before = peer().Commands().size();
  // The first part covers 0x1000 to 0x101F and the second starts at 0x1010, inside it, so the
  // addresses go back.
  std::string path = write(joinSRecordFiles(
      {objcopySRecords(folder_.path(), a, 0x1000), objcopySRecords(folder_.path(), a, 0x1010)}));
  SequenceMonitor monitor;
  EXPECT_FALSE(intf_->qvssidSetS19(path.c_str(), &monitor, text_, sizeof text_));
  EXPECT_STREQ(text_, "invlaid filename");
  EXPECT_EQ(monitor.calls(), std::vector<std::string>{"error invlaid filename 0 1"});
  EXPECT_FALSE(intf_->qvssidSetS19((folder_.path() + "/none.s19").c_str(), nullptr, text_, sizeof text_));
  EXPECT_STREQ(text_, "invlaid filename");

  auto lines = objcopySRecords(folder_.path(), a, 0x1000);
  ASSERT_GE(lines.size(), 3u);
  lines[1][9] = lines[1][9] == '0' ? '1' : '0';
  path = write(joinSRecordFiles({lines}));
  SequenceMonitor corrupt;
  EXPECT_FALSE(intf_->qvssidSetS19(path.c_str(), &corrupt, text_, sizeof text_));
  EXPECT_STREQ(text_, "S-record checksum error on line 2");
  EXPECT_EQ(corrupt.calls(), std::vector<std::string>{"error S-record checksum error on line 2 0 1"});
  // None of the three files caused a command: a file is read and checked to its end before
  // anything is sent.
  EXPECT_EQ(peer().Commands().size(), before);
}

TEST_P(LinkarFixture, AFailedChunkEndsTheLoad) {
  if (!haveObjcopy()) GTEST_SKIP() << "objcopy is not installed";
  server_.FailNext(14115, PeerReply::status(101009, "Flash busy"));
  const std::string path = write(joinSRecordFiles({objcopySRecords(folder_.path(), std::vector<uint8_t>(64), 0)}));
  SequenceMonitor monitor;
  EXPECT_FALSE(intf_->qvssidSetS19(path.c_str(), &monitor, text_, sizeof text_));
  EXPECT_STREQ(text_, "Flash busy");
  // 64 bytes make one chunk, so the error names page 1 of 2. Neither progress nor "complete"
  // follows.
  EXPECT_EQ(monitor.calls(), std::vector<std::string>{"error Flash busy 1 2"});
}

// Each TEST_P above runs twice, with false for the direct peer and true for the relay.
INSTANTIATE_TEST_SUITE_P(DirectAndCloud, LinkarFixture, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Cloud" : "Direct"; });

// The peer listens and could serve the command, but it goes by "NC" where the fixture's peer is
// called "Linkar". Making the interface still works; the mismatch shows at the first operation,
// whose text names the address and port, and the server is never started.
TEST(LinkarIntf, ADirectServerOfAnotherNameIsNotTaken) {
  NcServerScript server;
  DirectServerPeer other("NC", 130, server.Script());
  std::unique_ptr<LinkarIntf> intf(newLinkarIntfDirect("127.0.0.1", other.Port()));
  char text[256] = {};
  EXPECT_FALSE(intf->StartServer(text, sizeof text));
  EXPECT_EQ(std::string(text), "(127.0.0.1:" + std::to_string(other.Port()) + ") NC Server Not Responding");
  EXPECT_FALSE(server.Running());
}

}  // namespace
