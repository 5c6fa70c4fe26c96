// The remote runtime's transfers of large objects through P5: chunk sizes,
// indexes and counts, the limits checked before anything is sent, a
// definition sent and read back, GetDef's checks of every reply, comm and
// device definitions for old and new servers, firmware and programs
// followed by the upload poller, and the poller's end in every form.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RemoteQV/ctrlrtremote.h"
#include "RemoteQV/ctrlrtremote_impl.h"
#include "RemoteQV/tests/wirebytes.h"
#include "model/asyncprogress.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/hwprogbuf.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/packeddef.h"
#include "qvtoolslib/pstream.h"
#include "testing/fakes/model/fakecontrollerrt.h"
#include "testing/remote/relaypeer.h"
#include "testing/remote/rtcommandpeer.h"
#include "testing/remote/rtxferpeer.h"

namespace {

// Every call, in order, as text; waits for the end of a transfer.
class RecordingMonitor : public AsyncProgressMonitor {
 public:
  void progress(int32_t done, int32_t total) override { add("progress " + pair(done, total), false); }
  void error(const char* text, int32_t page, int32_t pages) override {
    add("error " + std::string(text) + " " + pair(page, pages), true);
  }
  void complete() override { add("complete", true); }
  // Hands out a copy, because another thread may add a call while the test looks at the list.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(m_);
    return calls_;
  }
  // False when neither complete nor error comes within 20 seconds, so a hung transfer fails the
  // test and does not block it.
  bool WaitEnd() {
    std::unique_lock<std::mutex> hold(m_);
    return cv_.wait_for(hold, std::chrono::seconds(20), [&] { return ended_; });
  }
  // Matches a whole entry, for example "progress 1/5". The list is never emptied, so a call made
  // before the wait counts too.
  bool WaitFor(const std::string& call) {
    std::unique_lock<std::mutex> hold(m_);
    return cv_.wait_for(hold, std::chrono::seconds(20),
                        [&] { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); });
  }

 private:
  static std::string pair(int32_t a, int32_t b) { return std::to_string(a) + "/" + std::to_string(b); }
  // Everything the waits look at changes under m_ before the notify, so no wake-up is lost. ended_
  // stays true once set.
  void add(std::string call, bool end) {
    std::lock_guard<std::mutex> hold(m_);
    calls_.push_back(std::move(call));
    ended_ = ended_ || end;
    cv_.notify_all();
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> calls_;
  bool ended_ = false;
};

// A controller runtime that keeps what it is given and answers with it.
class StoringRT : public FakeControllerRT {
 public:
  // Keeps the pointer, not a copy: the definition has to live for as long as a later GetDef or
  // comparison uses it.
  RTStatus SetDef(ControllerDef* def, AsyncProgressMonitor*) override {
    def_ = def;
    return rtStatusOk;
  }
  RTStatus SyncDef(ControllerDef* def, AsyncProgressMonitor* m) override { return SetDef(def, m); }
  RTStatus GetDef(ControllerDef*& out) override {
    out = def_;
    return rtStatusOk;
  }
  // Only the name is kept, enough to see that the definition arrived. commAnswer lets a test have
  // the server fail to apply it.
  RTStatus CommSyncDef(DefCord, CommDef* def, AsyncProgressMonitor*) override {
    commName = def->getName();
    return commAnswer;
  }
  RTStatus DevSyncDef(DefCord, DeviceDef* def) override {
    deviceName = def->getName();
    return rtStatusOk;
  }
  RTStatus DevInitFlash(DefCord, AsyncProgressMonitor*, const uint8_t*, int32_t) override { return rtStatusOk; }
  RTStatus Ping() override { return rtStatusOk; }

  ControllerDef* def_ = nullptr;
  std::string commName;
  std::string deviceName;
  RTStatus commAnswer = rtStatusOk;
};

class ProgramImage : public HwProgBuf {
 public:
  explicit ProgramImage(std::vector<uint8_t> b) : bytes_(std::move(b)) {}
  const uint8_t* data() override { return bytes_.data(); }
  int32_t size() override { return static_cast<int32_t>(bytes_.size()); }
  int32_t deviceType() override { return 0; }
  int32_t formatNumber() override { return 0; }
  uint64_t getStamp() override { return 0; }
  const char* password() override { return ""; }

 private:
  std::vector<uint8_t> bytes_;
};

DefCord deviceCord() {
  DefCord c;
  c.clear();
  c.level = 3;
  std::strcpy(c.controllerName, "Ctrl");
  std::strcpy(c.commName, "Line1");
  c.deviceAddress = 5;
  return c;
}

// A definition written as its record 1 version 1.
std::vector<uint8_t> written(ControllerDef* def) {
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    // w goes out of scope before the stream's bytes are read, so whatever it does on closing is in
    // them.
    pStreamWriter w(stream.get(), 1, 1);
    def->save(w);
  }
  Blob* b = stream.get();
  // A copy, since the stream goes away with this function. The tests take two definitions as equal
  // when these bytes are.
  return std::vector<uint8_t>(b->Data(), b->Data() + b->Size());
}

// A controller whose internal device holds blocks blocks, plus devices
// more devices of perDevice blocks with names of random letters.
std::unique_ptr<ControllerDef> generated(int32_t blocks, int32_t devices = 0, int32_t perDevice = 0) {
  std::unique_ptr<ControllerDef> def(newControllerDef(CT_LOCAL, 0, "Ctrl"));
  // The new controller already has a device in its first comm; the loops below trim or fill it to
  // exactly the number asked for.
  DeviceDef* io = def->getCommAt(0)->getDeviceAt(0);
  while (io->countBlocks(kAllBlocksMask) > blocks) io->removeBlock(0);
  for (int32_t i = io->countBlocks(kAllBlocksMask); i < blocks; ++i)
    io->addBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, ("V" + std::to_string(i)).c_str(), 0)));
  // A fixed seed gives the same letters on each run, so the size of the definition does not vary
  // between runs.
  std::mt19937 random(7);
  CountedPtr<CommDef> comm(newCommDef(PK_SIMULATED, 0, "Sim1"));
  for (int32_t d = 0; d < devices; ++d) {
    CountedPtr<DeviceDef> dev(newDefaultDevice(0, ("D" + std::to_string(d)).c_str(), d + 1, 0));
    for (int32_t k = 0; k < perDevice; ++k) {
      std::string name(40, ' ');
      for (char& ch : name) ch = static_cast<char>('a' + random() % 26);
      dev->addBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, name.c_str(), 0)));
    }
    comm->addDevice(dev, -1);
  }
  if (devices > 0) def->addComm(comm, -1);
  return def;
}

// The chunk header of a request: total, length, index, count after the
// record header and skip bytes.
std::array<uint32_t, 4> chunkOf(const PeerCommand& c, size_t skip = 0) {
  // The 12 bytes are the record header. A comm or device message has its cord in front of the
  // chunk header, so those callers pass kCordSize as skip.
  std::array<uint32_t, 4> out{};
  for (size_t i = 0; i < 4; ++i) out[i] = loadLE32(c.request.data() + 12 + skip + 4 * i);
  return out;
}

// The bytes a cord takes in a request, 216 in all. The size checks below and the skip of chunkOf
// rest on it.
constexpr size_t kCordSize = 12 + 4 + 48 + 4 + 4 + 48 + 48 + 48;

class Transfers : public ::testing::Test {
 protected:
  // Serves commands on rt_ with the transfers handled by peer_, and announces version, by which
  // the remote runtime picks the old or the new form of CommSyncDef.
  void serve(int32_t version = 130) {
    peer_ = std::make_shared<RtTransferPeer>(rt_, version);
    server_ = std::make_unique<DirectServerPeer>("NC", version, runtimeCommandScript(rt_, peer_));
    connect();
  }
  void serveScript(ShpServerPeer::Script script) {
    server_ = std::make_unique<DirectServerPeer>("NC", 130, std::move(script));
    connect();
  }
  void connect() {
    // The cast gives the tests SendPackedChunks, which is called directly to try exact sizes
    // without building a definition that packs to them.
    remote_.reset(static_cast<ControllerRTRemote*>(
        newControllerRTRemoteDirect("127.0.0.1", server_->Port(), "pw")));
  }
  // Commands of one id in the order of the server's list. That list covers everything since the
  // server was made, so a test with several rounds has to skip what it has already seen.
  std::vector<PeerCommand> commands(int32_t id) {
    std::vector<PeerCommand> out;
    for (PeerCommand& c : server_->Server().Commands())
      if (c.id == id) out.push_back(c);
    return out;
  }
  void TearDown() override {
    // The client goes first, which also ends a poller still running while there is a server for it
    // to talk to.
    remote_.reset();
    server_.reset();
  }
  StoringRT rt_;
  std::shared_ptr<RtTransferPeer> peer_;
  std::unique_ptr<DirectServerPeer> server_;
  std::unique_ptr<ControllerRTRemote> remote_;
};

TEST_F(Transfers, APackedDefinitionGoesInChunksOf63900) {
  serveScript([](const PeerCommand&) { return PeerReply::done(); });
  struct Case {
    uint32_t total;
    std::vector<std::array<uint32_t, 4>> chunks;
    std::vector<std::string> calls;
  };
  // 63901 is the smallest size that needs a second chunk, here of a single byte; 63900 still fits
  // one. The four numbers are total, length, index from 1 and count.
  const std::vector<Case> cases = {
      {63901, {{63901, 63900, 1, 2}, {63901, 1, 2, 2}}, {"progress 0/2", "progress 1/2", "progress 2/2", "complete"}},
      {63900, {{63900, 63900, 1, 1}}, {"progress 0/1", "progress 1/1", "complete"}},
  };
  size_t seen = 0;
  for (const Case& k : cases) {
    std::vector<uint8_t> bytes(k.total, 0x5A);
    RecordingMonitor m;
    ASSERT_TRUE(remote_->SendPackedChunks(11101, bytes.data(), k.total, &m).IsOk());
    std::vector<PeerCommand> sent = commands(11101);
    ASSERT_EQ(sent.size(), seen + k.chunks.size());
    for (size_t i = 0; i < k.chunks.size(); ++i) {
      const PeerCommand& c = sent[seen + i];
      EXPECT_EQ(loadLE32(c.request.data() + 4), 113u) << "chunk version";
      EXPECT_EQ(chunkOf(c), k.chunks[i]);
      // Record header 12, chunk header 16, then the bytes: 12 + 16 + 1 = 29 for the last chunk of
      // 63901.
      EXPECT_EQ(c.request.size(), 12 + 16 + k.chunks[i][1]);
    }
    seen = sent.size();
    EXPECT_EQ(m.Calls(), k.calls);
  }
}

// A form closed during the transfer: the chunks stop before the next one
// and the monitor hears why; nothing more goes out.
TEST_F(Transfers, AGivenUpTransferStopsBeforeItsNextChunk) {
  serveScript([](const PeerCommand&) { return PeerReply::done(); });
  struct GivingUp : RecordingMonitor {
    std::atomic<int> progresses{0};
    void progress(int32_t done, int32_t total) override {
      RecordingMonitor::progress(done, total);
      ++progresses;
    }
    // Given up once the first chunk has been announced.
    bool cancelled() override { return progresses.load() >= 2; }
  };
  std::vector<uint8_t> bytes(3 * 63900, 0x5A);
  GivingUp m;
  const RTStatus s = remote_->SendPackedChunks(11101, bytes.data(), static_cast<uint32_t>(bytes.size()), &m);
  EXPECT_FALSE(s.IsOk());
  EXPECT_STREQ(s.text, "transfer cancelled");
  EXPECT_EQ(commands(11101).size(), 1u) << "the first chunk only";
  // progress 0/3 brings the count to 1 and the first chunk goes out; progress 1/3 makes it 2, so
  // cancelled() is true before chunk 2. The error names that chunk, the one not sent.
  EXPECT_EQ(m.Calls(), (std::vector<std::string>{"progress 0/3", "progress 1/3", "error transfer cancelled 2/3"}));
}

TEST_F(Transfers, AnInternalDeviceOf256BlocksIsRefusedBeforeAnythingIsSent) {
  serve();
  // 256 blocks are one too many and 255 are still accepted. With no connection made, the refusal
  // must come from a check on the client.
  std::unique_ptr<ControllerDef> refused = generated(256);
  RecordingMonitor m;
  RTStatus s = remote_->SetDef(refused.get(), &m);
  EXPECT_EQ(s.code, kRtNotFound);
  EXPECT_STREQ(s.text, "error controller program has to many blocks");
  EXPECT_EQ(m.Calls(), std::vector<std::string>({"error error controller program has to many blocks 0/0"}));
  EXPECT_EQ(server_->Server().Connections(), 0);
  std::unique_ptr<ControllerDef> accepted = generated(255);
  EXPECT_TRUE(remote_->SyncDef(accepted.get(), nullptr).IsOk());
  ASSERT_EQ(commands(11102).size(), 1u);
  ASSERT_NE(rt_.def_, nullptr);
  EXPECT_EQ(written(rt_.def_), written(accepted.get()));
}

TEST_F(Transfers, ADefinitionOfSeveralMegabytesComesBackByteForByte) {
  serve();
  // Random block names pack badly: the packed bytes pass the unpacked
  // size at places, which the packing buffer must hold.
  std::unique_ptr<ControllerDef> def = generated(10, 80, 250);
  const std::vector<uint8_t> sent = written(def.get());
  // 80 devices of 250 blocks are 20,000 blocks; their 40-letter names alone take 800,000 bytes.
  ASSERT_GT(sent.size(), 2u << 20) << "several megabytes";
  RecordingMonitor m;
  ASSERT_TRUE(remote_->SetDef(def.get(), &m).IsOk());
  const size_t chunks = commands(11101).size();
  EXPECT_GT(chunks, 1u);
  EXPECT_EQ(m.Calls().back(), "complete");
  ControllerDef* back = nullptr;
  ASSERT_TRUE(remote_->GetDef(back).IsOk());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(written(back), sent);
  std::vector<PeerCommand> asked = commands(11103);
  // GetDef has to ask as many times as SetDef sent. Its indexes start at 0, whereas the chunks
  // sent are numbered from 1.
  ASSERT_EQ(asked.size(), chunks);
  for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(loadLE32(asked[i].request.data() + 12), i);
}

TEST_F(Transfers, GetDefOfOneChunkSendsOneRequest) {
  serve();
  std::unique_ptr<ControllerDef> def = generated(3);
  rt_.def_ = def.get();
  ControllerDef* back = nullptr;
  ASSERT_TRUE(remote_->GetDef(back).IsOk());
  EXPECT_EQ(written(back), written(def.get()));
  EXPECT_EQ(commands(11103).size(), 1u);
}

// GetDef replies {count, index, length, total, bytes} built by hand.
std::vector<uint8_t> chunkReply(uint32_t count, uint32_t index, uint32_t total, const std::vector<uint8_t>& bytes) {
  // The order differs from the chunk header of a request: count, index, length, total here, where
  // chunkOf reads total, length, index, count. The length is that of bytes, so the cases can
  // falsify only the other three.
  Wire body;
  body.u32(count).u32(index).u32(static_cast<uint32_t>(bytes.size())).u32(total).raw(bytes);
  return Wire().record(11103, 100, body).b;
}

TEST_F(Transfers, GetDefTrustsNoAnnouncedLength) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> replies;  // by request
    std::string text;
  };
  const std::vector<uint8_t> chunk(100, 1);
  const std::vector<uint8_t> huge = {0x01, 0x00, 0xA0, 0x00, 0x11, 0, 0};  // announces 10,485,761
  // The text shows which check caught the reply. In "past total" two chunks of 100 make 200
  // against a total of 150. "first past total" is wrong in both index and length, and the index is
  // what gets reported.
  const std::vector<Case> cases = {
      {"total", {chunkReply(1, 0, 6291457, chunk)}, "GetDef total 6291457 passes 6291456"},
      {"index", {chunkReply(2, 0, 200, chunk), chunkReply(2, 0, 200, chunk)}, "GetDef chunk 0 came for chunk 1"},
      {"count", {chunkReply(3, 0, 300, chunk), chunkReply(2, 1, 300, chunk)}, "GetDef chunk count 2 differs from 3"},
      {"same total", {chunkReply(2, 0, 200, chunk), chunkReply(2, 1, 300, chunk)}, "GetDef total 300 differs from 200"},
      {"past total", {chunkReply(2, 0, 150, chunk), chunkReply(2, 1, 150, chunk)},
       "GetDef chunk of 100 bytes passes the total of 150"},
      {"first past total", {chunkReply(1, 5, 50, chunk)}, "GetDef chunk 5 came for chunk 0"},
      {"unpacked", {chunkReply(1, 0, static_cast<uint32_t>(huge.size()), huge)},
       "GetDef unpacked size 10485761 passes 10485760"},
      {"corrupt", {chunkReply(1, 0, 7, {0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF})}, "error zipping file"},
  };
  for (const Case& k : cases) {
    std::atomic<size_t> n{0};
    // Replies go out in order and the last one repeats, so a request too many cannot run past the
    // end of the list.
    serveScript([&](const PeerCommand&) { return PeerReply::data(k.replies[std::min(n++, k.replies.size() - 1)]); });
    ControllerDef* out = nullptr;
    RTStatus s = remote_->GetDef(out);
    EXPECT_EQ(s.code, kRtNotFound) << k.name;
    EXPECT_EQ(std::string(s.text), k.text) << k.name;
    EXPECT_EQ(out, nullptr) << k.name;
    // The script refers to k and n, so client and server go before this round's variables do.
    remote_.reset();
    server_.reset();
  }
}

TEST_F(Transfers, CommSyncDefToAnOldServerSendsOneMessage) {
  // Version 100 gets the whole definition in one message, so the monitor has a single step and no
  // progress 0/1 before it.
  serve(100);
  CountedPtr<CommDef> comm(newCommDef(PK_SIMULATED, 0, "Sim9"));
  RecordingMonitor m;
  ASSERT_TRUE(remote_->CommSyncDef(deviceCord(), comm.get(), &m).IsOk());
  EXPECT_EQ(commands(11131).size(), 1u);
  EXPECT_EQ(m.Calls(), std::vector<std::string>({"progress 1/1", "complete"}));
  EXPECT_EQ(rt_.commName, "Sim9");
  CountedPtr<DeviceDef> dev(newDefaultDevice(0, "Dev7", 7, 0));
  ASSERT_TRUE(remote_->DevSyncDef(deviceCord(), dev.get()).IsOk());
  EXPECT_EQ(commands(11132).size(), 1u);
  EXPECT_EQ(rt_.deviceName, "Dev7");
}

TEST_F(Transfers, CommSyncDefToANewServerChunksAndCloses) {
  serve(130);
  CountedPtr<CommDef> comm(newCommDef(PK_SIMULATED, 0, "Sim9"));
  RecordingMonitor m;
  ASSERT_TRUE(remote_->CommSyncDef(deviceCord(), comm.get(), &m).IsOk());
  std::vector<PeerCommand> sent = commands(11131);
  ASSERT_EQ(sent.size(), 2u);
  const std::array<uint32_t, 4> first = chunkOf(sent[0], kCordSize);
  EXPECT_EQ(first[2], 1u);
  EXPECT_EQ(first[3], 1u);
  // The closing message repeats the total, carries no bytes and has 9999 where a chunk has its
  // index. A failure to apply the definition comes back as the answer to this message.
  EXPECT_EQ(chunkOf(sent[1], kCordSize), (std::array<uint32_t, 4>{first[0], 0, 9999, 1}));
  EXPECT_EQ(m.Calls(), std::vector<std::string>({"progress 0/1", "progress 1/1", "progress 1/1", "complete"}));
  EXPECT_EQ(rt_.commName, "Sim9");
  // A server that fails to apply the definition says so on the closing
  // message.
  rt_.commAnswer = RTStatus{kRtCommNotSynced, "Comm name (Sim9) not found"};
  RecordingMonitor failed;
  RTStatus s = remote_->CommSyncDef(deviceCord(), comm.get(), &failed);
  EXPECT_EQ(s.code, kRtCommNotSynced);
  EXPECT_EQ(failed.Calls().back(), "error Comm name (Sim9) not found 1/1");
  CountedPtr<DeviceDef> dev(newDefaultDevice(0, "Dev7", 7, 0));
  ASSERT_TRUE(remote_->DevSyncDef(deviceCord(), dev.get()).IsOk());
  std::vector<PeerCommand> devs = commands(11132);
  ASSERT_EQ(devs.size(), 1u);
  // A device definition has no closing message: one command in all, and it is chunk 1.
  EXPECT_EQ(chunkOf(devs[0], kCordSize)[2], 1u);
  EXPECT_EQ(rt_.deviceName, "Dev7");
}

TEST_F(Transfers, AnEmptyFirmwareImageGoesStraightToPolling) {
  serve();
  peer_->SetUploadSteps({{1, 3, false, "", false}, {1, 3, false, "", false}, {2, 3, false, "", false},
                         {2, 3, false, "", true}});
  RecordingMonitor m;
  // With no image nothing is sent under 11120 and polling starts at once. Four polls see page 1,
  // 1, 2 and 2 with done: the repeated page gives no second progress, and the last poll gives
  // complete rather than progress.
  ASSERT_TRUE(remote_->DevInitFlash(deviceCord(), &m, nullptr, 0).IsOk());
  ASSERT_TRUE(m.WaitEnd());
  EXPECT_EQ(m.Calls(), std::vector<std::string>({"progress 0/0", "progress 0/0", "progress 1/3", "progress 2/3",
                                                 "complete"}));
  EXPECT_TRUE(commands(11120).empty());
  EXPECT_EQ(peer_->UploadPolls(), 4);
}

TEST_F(Transfers, AFirmwareImageGoesInChunksWithTheCordAfterTheLast) {
  serve();
  peer_->SetUploadSteps({{4, 9, false, "", false}, {5, 9, true, "page write failed", false}});
  std::vector<uint8_t> image(100000);
  // The pattern repeats every 256 bytes and 63900 is no multiple of that, so a chunk stored out of
  // place would show in the comparison.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  RecordingMonitor m;
  ASSERT_TRUE(remote_->DevInitFlash(deviceCord(), &m, image.data(), static_cast<int32_t>(image.size())).IsOk());
  ASSERT_TRUE(m.WaitEnd());
  EXPECT_EQ(peer_->Firmware(), image);
  std::vector<PeerCommand> sent = commands(11120);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request.size(), 12 + 16 + 63900u);
  // The last chunk holds 100000 - 63900 = 36100 bytes and the cord follows: 12 + 16 + 36100 + 216
  // = 36344.
  EXPECT_EQ(sent[1].request.size(), 12 + 16 + (100000 - 63900) + kCordSize);
  EXPECT_EQ(m.Calls(), std::vector<std::string>({"progress 0/0", "progress 1/2", "progress 2/2", "progress 2/2",
                                                 "progress 4/9", "error page write failed 5/9"}));
}

TEST_F(Transfers, AProgramUploadPollsUntilDisconnectStopsIt) {
  serve();
  // The single step has neither the error nor the done flag, so nothing in the replies ends this
  // upload; that is left to Disconnect.
  peer_->SetUploadSteps({{1, 5, false, "", false}});
  ProgramImage program({1, 2, 3, 4, 5});
  RecordingMonitor m;
  ASSERT_TRUE(remote_->DevInitUpload(deviceCord(), &m, &program).IsOk());
  EXPECT_EQ(peer_->Program(), std::vector<uint8_t>({1, 2, 3, 4, 5}));
  ASSERT_TRUE(m.WaitFor("progress 1/5"));
  // The runtime's own exchanges go on beside the poller's.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(remote_->Ping().IsOk());
  EXPECT_TRUE(remote_->Disconnect().IsOk());
  // Read without a wait: Disconnect must have stopped the poller and told the monitor before it
  // returned. Page 1 is reported once however often it was polled, and the error carries the last
  // page seen.
  EXPECT_EQ(m.Calls(), std::vector<std::string>({"progress 1/5", "error Disconnected 1/5"}));
  const int32_t polls = peer_->UploadPolls();
  EXPECT_GE(polls, 1);
  EXPECT_TRUE(remote_->Disconnect().IsOk()) << "no poller runs";
}

TEST_F(Transfers, ANewPollerStopsTheOldOne) {
  serve();
  peer_->SetUploadSteps({{2, 4, false, "", false}});
  ProgramImage program({9});
  RecordingMonitor first;
  ASSERT_TRUE(remote_->DevInitUpload(deviceCord(), &first, &program).IsOk());
  ASSERT_TRUE(first.WaitFor("progress 2/4"));
  RecordingMonitor second;
  // Starting a second upload ends the first poller before the call returns, so first has its error
  // without a wait.
  ASSERT_TRUE(remote_->DevInitUpload(deviceCord(), &second, &program).IsOk());
  EXPECT_EQ(first.Calls(), std::vector<std::string>({"progress 2/4", "error Disconnected 2/4"}));
  ASSERT_TRUE(second.WaitFor("progress 2/4"));
  // second lives on this stack, so its poller has to be stopped here: one still running after the
  // test body would call a monitor that is gone.
  EXPECT_TRUE(remote_->Disconnect().IsOk());
  EXPECT_EQ(second.Calls(), std::vector<std::string>({"progress 2/4", "error Disconnected 2/4"}));
}

TEST_F(Transfers, ARuntimeThatGoesStopsItsPollerWithoutTellingTheMonitor) {
  serve();
  peer_->SetUploadSteps({{1, 5, false, "", false}});
  ProgramImage program({7});
  RecordingMonitor m;
  ASSERT_TRUE(remote_->DevInitUpload(deviceCord(), &m, &program).IsOk());
  ASSERT_TRUE(m.WaitFor("progress 1/5"));
  // Destroying the runtime ends the poller as Disconnect does, but without the Disconnected error.
  // m goes away soon after, so the poller has to be finished when this returns.
  remote_.reset();
  EXPECT_EQ(m.Calls(), std::vector<std::string>({"progress 1/5"}));
}

// A transaction client whose every reply is scripted.
class OneReply : public QVTransactionClient {
 public:
  OneReply(int32_t id, std::vector<uint8_t> bytes) : id_(id), bytes_(std::move(bytes)) {}
  void SetClientName(const char*) override {}
  int32_t Transact(int32_t, Blob*, CountedPtr<Blob>& reply, int32_t timeoutMs) override {
    timeout = timeoutMs;
    reply = CountedPtr<Blob>(newBlobImplCopy(bytes_.data(), static_cast<int32_t>(bytes_.size())));
    return id_;
  }
  int32_t timeout = 0;

 private:
  int32_t id_;
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> statusRecord(int32_t page, int32_t pages, bool error, const std::string& text, bool done,
                                  int32_t tag = 14101) {
  Wire body;
  // Page, pages, error byte, 256 bytes of text, done byte. tag is open so that a case can send a
  // well-formed body under the wrong record.
  body.i32(page).i32(pages).u8(error ? 1 : 0).fixed(text, 256).u8(done ? 1 : 0);
  return Wire().record(tag, 100, body).b;
}

TEST(PollProgramUpload, EveryReplyEndsOrGoesOnAsItSays) {
  struct Case {
    const char* name;
    int32_t id;
    std::vector<uint8_t> bytes;
    bool goesOn;
    std::string call;  // after a first poll that saw page 3 of 7
  };
  Wire status;
  status.i32(121001).text("invalid transaction ID");
  // Replies without a page of their own, the error text and the status, end with the 3/7 of the
  // poll before; an error flag uses its own reply's 5/7. What cannot be taken as a status record
  // ends with 0/0. Done wins over a changed page: 4/7 with done gives complete and no progress.
  const std::vector<Case> cases = {
      {"same page", 14101, statusRecord(3, 7, false, "", false), true, ""},
      {"new page", 14101, statusRecord(4, 7, false, "", false), true, "progress 4/7"},
      {"done", 14101, statusRecord(4, 7, false, "", true), false, "complete"},
      {"error flag", 14101, statusRecord(5, 7, true, "bad page", false), false, "error bad page 5/7"},
      {"error text", 1, {'l', 'o', 's', 't', 0}, false, "error lost 3/7"},
      {"status", 10, Wire().record(10, 101, status).b, false, "error invalid transaction ID 3/7"},
      {"done reply", 22101, {}, false, "error Unexpected response type 0/0"},
      {"other record", 14101, statusRecord(3, 7, false, "", true, 11103), false,
       "error Unexpected response type 0/0"},
      {"short record", 14101, Wire().record(14101, 100, Wire().i32(1)).b, false,
       "error Unexpected response type 0/0"},
  };
  // A poller that saw page 3 of 7, then the case's reply.
  struct Swap : QVTransactionClient {
    std::shared_ptr<OneReply> a, b;
    int n = 0;
    void SetClientName(const char*) override {}
    int32_t Transact(int32_t id, Blob* p, CountedPtr<Blob>& r, int32_t t) override {
      // The first poll goes to a, later ones to b, so each case starts with page 3 of 7 already
      // known.
      return (n++ == 0 ? a : b)->Transact(id, p, r, t);
    }
  };
  for (const Case& k : cases) {
    auto lock = std::make_shared<std::mutex>();
    auto first = std::make_shared<OneReply>(14101, statusRecord(3, 7, false, "", false));
    auto client = std::make_shared<OneReply>(k.id, k.bytes);
    auto swap = std::make_shared<Swap>();
    swap->a = first;
    swap->b = client;
    RecordingMonitor seen;
    PollProgramUpload poller(&seen, swap, lock, deviceCord());
    ASSERT_TRUE(poller.Poll());
    // Swap passes its arguments through, so the first client holds the timeout the poller asked
    // for, in milliseconds.
    EXPECT_EQ(first->timeout, 5000);
    EXPECT_EQ(poller.Poll(), k.goesOn) << k.name;
    std::vector<std::string> want = {"progress 3/7"};
    // An empty call means that the monitor must hear nothing more, as for a page that has not
    // changed.
    if (!k.call.empty()) want.push_back(k.call);
    EXPECT_EQ(seen.Calls(), want) << k.name;
  }
}

}  // namespace
