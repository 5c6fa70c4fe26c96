#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/appmsg.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"
#include "testing/eventually.h"
#include "testing/holdgate.h"
#include "tools_src/msgmgr_impl.h"

namespace {

// Keeps what it is sent; its Init may be held until the test lets it go.
class FakeTransport : public MsgMgrTransport {
 public:
  explicit FakeTransport(bool initResult = true, bool holdInit = false)
      : initResult_(initResult), holdInit_(holdInit) {}
  void SetParent(MsgMgrTransportParent* p) override { parent = p; }
  bool Init() override {
    initEntered->Set();
    if (holdInit_) EventFlag::Wait(releaseInit, 10000);
    return initResult_;
  }
  void Close() override { closed = true; }
  bool Send(const LogRecord& r) override {
    std::lock_guard<std::mutex> lk(m);
    sent.push_back(r);
    arrived->Set();
    return true;
  }
  // Waits until n records arrived; false after 10 s.
  bool waitFor(size_t n) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lk(m);
        if (sent.size() >= n) return true;
      }
      if (EventFlag::Wait(arrived, 10000) != 0) return false;
    }
  }
  std::vector<LogRecord> records() {
    std::lock_guard<std::mutex> lk(m);
    return sent;
  }
  MsgMgrTransportParent* parent = nullptr;
  bool closed = false;
  CountedPtr<EventFlag> initEntered{newEventFlag(false, true)};
  CountedPtr<EventFlag> releaseInit{newEventFlag(false, true)};
  CountedPtr<EventFlag> arrived{newEventFlag(false, false)};

 private:
  std::mutex m;
  std::vector<LogRecord> sent;
  bool initResult_;
  bool holdInit_;
};

// A fake transport set on mgr; null when the manager refused it.
FakeTransport* attachFake(MsgMgrImpl& mgr) {
  auto* fake = new FakeTransport();
  return mgr.SetTransport(CountedPtr<MsgMgrTransport>(fake)) ? fake : nullptr;
}

// The records the queue holds.
constexpr int kQueueHolds = 99;

LogRecord record(uint32_t type, const char* object, const char* text) {
  LogRecord r;
  logRecordMake(&r, type, "test", object, text);
  return r;
}

TEST(MsgMgr, NothingIsPostedWithoutATransport) {
  MsgMgrImpl mgr;
  EXPECT_FALSE(mgr.IsEnabled(8, "A"));
  EXPECT_FALSE(mgr.Post(record(8, "A", "x")));
  mgr.Flush();  // not prepared: returns at once
}

TEST(MsgMgr, PostedRecordsReachTheTransportInOrder) {
  MsgMgrImpl mgr;
  FakeTransport* fake = attachFake(mgr);
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(fake->parent, static_cast<MsgMgrTransportParent*>(&mgr));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(mgr.Post(record(8, "A", std::to_string(i).c_str())));
  ASSERT_TRUE(fake->waitFor(5));
  auto got = fake->records();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(got[static_cast<size_t>(i)].text), std::to_string(i));
}

// Holds each record at the gate before it keeps it.
class GatedTransport : public FakeTransport {
 public:
  bool Send(const LogRecord& r) override {
    gate.pass();
    return FakeTransport::Send(r);
  }
  HoldGate gate;
};

// While the transport holds a record, 99 more fill the queue and the next
// post returns false while the transport still holds the first: it never
// waits for the log thread. Once the transport goes on, the next step drops
// the records that waited and sends the count of every record lost (the 99
// and the one refused), and records posted after that go out.
TEST(MsgMgr, AFullQueueDropsTheNewRecordAtOnceAndTheNextStepSendsTheCount) {
  MsgMgrImpl mgr(600000);
  auto* fake = new GatedTransport();
  ASSERT_TRUE(mgr.SetTransport(CountedPtr<MsgMgrTransport>(fake)));
  GateValve valve(fake->gate);  // opens the gate if a post waited for it
  fake->gate.close();
  ASSERT_TRUE(mgr.Post(record(8, "A", "held")));
  fake->gate.waitInside();
  for (int i = 0; i < kQueueHolds; ++i) ASSERT_TRUE(mgr.Post(record(8, "A", std::to_string(i).c_str())));
  EXPECT_FALSE(mgr.Post(record(8, "A", "dropped")));
  EXPECT_FALSE(valve.fired.load());
  EXPECT_TRUE(fake->records().empty());  // the transport still holds "held"
  fake->gate.open();
  ASSERT_TRUE(fake->waitFor(2));
  ASSERT_TRUE(mgr.Flush());  // the queued records were dropped with the count
  ASSERT_TRUE(mgr.Post(record(8, "A", "after")));
  ASSERT_TRUE(fake->waitFor(3));
  EXPECT_TRUE(mgr.Flush());
  const auto got = fake->records();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_STREQ(got[0].text, "held");
  EXPECT_EQ(got[1].type, 2u);
  EXPECT_STREQ(got[1].text, "100 OVERFLOWS");
  EXPECT_STREQ(got[1].source, "ALL");
  EXPECT_STREQ(got[1].objectName, "MsgMgr");
  EXPECT_STREQ(got[2].text, "after");
}

// The ring alone: it holds 99 records and counts each post it drops; a
// clear drops what waits, tells how many, and leaves the count, and the
// ring then takes 99 again, which come out in order across the ring's end.
TEST(MsgQueue, AFullRingCountsEachDropAndAClearEmptiesIt) {
  MsgQueue queue;
  for (int i = 0; i < kQueueHolds; ++i) ASSERT_TRUE(queue.Push(record(8, "A", "cleared")));
  EXPECT_FALSE(queue.Push(record(8, "A", "dropped")));
  EXPECT_FALSE(queue.Push(record(8, "A", "dropped")));
  EXPECT_EQ(queue.Clear(), kQueueHolds);
  EXPECT_EQ(queue.Clear(), 0);
  EXPECT_EQ(queue.TakeOverflows(), 2);
  EXPECT_EQ(queue.TakeOverflows(), 0);
  std::vector<LogRecord> taken(MsgQueue::kSlots);
  EXPECT_EQ(queue.PopSome(taken.data(), MsgQueue::kSlots), 0);
  for (int i = 0; i < kQueueHolds; ++i) ASSERT_TRUE(queue.Push(record(8, "A", std::to_string(i).c_str())));
  EXPECT_FALSE(queue.Push(record(8, "A", "dropped")));
  ASSERT_EQ(queue.PopSome(taken.data(), MsgQueue::kSlots), kQueueHolds);
  for (int i = 0; i < kQueueHolds; ++i) EXPECT_EQ(std::string(taken[static_cast<size_t>(i)].text), std::to_string(i));
  EXPECT_EQ(queue.TakeOverflows(), 1);
}

// Every record posted is either received by the transport or counted in an
// "N OVERFLOWS" record, whatever the thread was doing when the ring filled:
// the transport holds its send while 150 records are posted (by one thread
// once the send is held, by one thread from the start, by three threads at
// once), then lets go.
TEST(MsgMgr, RecordsReceivedAndCountedAsLostAddUpToThePosts) {
  struct Case {
    const char* name;
    bool heldFirst;  // the first record is in the transport before the rest
    int threads;
    const char* count;  // the one count sent, when the timing fixes it
  } const cases[] = {
      {"the send held before the burst", true, 1, "149 OVERFLOWS"},
      {"the burst races the thread's first take", false, 1, nullptr},
      {"three threads post at once", false, 3, nullptr},
  };
  constexpr int kPosts = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MsgMgrImpl mgr(600000);
    auto* fake = new GatedTransport();
    ASSERT_TRUE(mgr.SetTransport(CountedPtr<MsgMgrTransport>(fake)));
    GateValve valve(fake->gate);
    fake->gate.close();
    int posted = 0;
    if (c.heldFirst) {
      ASSERT_TRUE(mgr.Post(record(8, "A", "held")));
      fake->gate.waitInside();
      posted = 1;
    }
    std::vector<std::thread> posters;
    const int each = (kPosts - posted) / c.threads;
    for (int t = 0; t < c.threads; ++t) {
      posters.emplace_back([&mgr, each] {
        for (int i = 0; i < each; ++i) mgr.Post(record(8, "A", std::to_string(i).c_str()));
      });
    }
    for (auto& poster : posters) poster.join();
    posted += each * c.threads;
    ASSERT_EQ(posted, kPosts);
    fake->gate.open();
    // Received records and the counts sent, as they stand.
    int received = 0, counted = 0;
    std::vector<std::string> counts;
    auto tally = [&] {
      received = counted = 0;
      counts.clear();
      for (const LogRecord& r : fake->records()) {
        if (r.type == 8) ++received;
        if (r.type == 2) {
          counted += std::atoi(r.text);
          counts.emplace_back(r.text);
        }
      }
      return received + counted;
    };
    EXPECT_TRUE(eventually([&] { return tally() >= kPosts; }))
        << received << " received and " << counted << " counted of " << kPosts;
    EXPECT_TRUE(mgr.Flush());
    EXPECT_EQ(tally(), kPosts) << received << " received and " << counted << " counted";
    EXPECT_FALSE(valve.fired.load());
    if (c.count != nullptr) {
      EXPECT_EQ(counts, std::vector<std::string>{c.count});
    }
  }
}

// A burst goes out whole and in order, taken a batch at a time; a record
// after the thread found the ring empty again wakes it (its idle wait here
// is ten minutes, so a missed wake would time the test out).
TEST(MsgMgr, ABurstArrivesWholeAndALaterRecordWakesTheThread) {
  MsgMgrImpl mgr(600000);
  FakeTransport* fake = attachFake(mgr);
  ASSERT_NE(fake, nullptr);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(mgr.Post(record(8, "A", std::to_string(round * 100 + i).c_str())));
    ASSERT_TRUE(fake->waitFor(static_cast<size_t>(round * 100 + 99)));
    mgr.Flush();
    ASSERT_TRUE(mgr.Post(record(8, "A", std::to_string(round * 100 + 99).c_str())));
    ASSERT_TRUE(fake->waitFor(static_cast<size_t>(round * 100 + 100)));
  }
  auto got = fake->records();
  ASSERT_EQ(got.size(), 300u);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(std::string(got[i].text), std::to_string(i));
}

// Threads that post at once each see their records go out whole and in
// their own order, and the ring takes up to 99 of them between two takes.
TEST(MsgMgr, RecordsOfThreadsPostingAtOnceArriveWholeAndInEachThreadsOrder) {
  MsgMgrImpl mgr(600000);
  FakeTransport* fake = attachFake(mgr);
  ASSERT_NE(fake, nullptr);
  constexpr int kThreads = 4;
  constexpr int kEach = 24;  // 96 at most wait at once: none is lost
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> posters;
    std::atomic<int> refused{0};
    for (int p = 0; p < kThreads; ++p) {
      posters.emplace_back([&mgr, &refused, p] {
        for (int i = 0; i < kEach; ++i) {
          const std::string text = std::to_string(p) + ":" + std::to_string(i);
          if (!mgr.Post(record(8, "A", text.c_str()))) ++refused;
        }
      });
    }
    for (auto& poster : posters) poster.join();
    ASSERT_EQ(refused.load(), 0);
    ASSERT_TRUE(fake->waitFor(static_cast<size_t>((round + 1) * kThreads * kEach)));
    EXPECT_TRUE(mgr.Flush());
  }
  const auto got = fake->records();
  ASSERT_EQ(got.size(), static_cast<size_t>(20 * kThreads * kEach));
  for (int round = 0; round < 20; ++round) {
    int next[kThreads] = {};
    for (int i = 0; i < kThreads * kEach; ++i) {
      const std::string text = got[static_cast<size_t>(round * kThreads * kEach + i)].text;
      const int p = std::stoi(text.substr(0, text.find(':')));
      ASSERT_EQ(text, std::to_string(p) + ":" + std::to_string(next[p])) << "round " << round;
      ++next[p];
    }
  }
}

// A record waits in the ring as its texts only; it comes out with each
// field holding its text and zero bytes after it, a field filled to its
// last byte whole, whatever bytes followed a text's end when it was posted.
TEST(MsgMgr, RecordsArriveWithTheirTextsWholeAndZerosAfterThem) {
  struct Case {
    const char* name;
    size_t source, object, text;  // characters in each field
  } const cases[] = {
      {"empty", 0, 0, 0},
      {"short", 4, 12, 40},
      {"beyond the first lines", 63, 31, 200},
      {"ending where a word starts", 8, 16, 248},
      {"every field full, no end", 64, 32, 256},
  };
  MsgMgrImpl mgr(600000);
  FakeTransport* fake = attachFake(mgr);
  ASSERT_NE(fake, nullptr);
  std::vector<LogRecord> expected;
  for (const Case& c : cases) {
    LogRecord posted;
    posted.type = 8;
    posted.time = 0x0123456789abcdefULL;
    std::memset(posted.source, 'x', sizeof posted.source);  // left over past each end
    std::memset(posted.objectName, 'y', sizeof posted.objectName);
    std::memset(posted.text, 'z', sizeof posted.text);
    LogRecord want = posted;
    std::memset(want.source, 0, sizeof want.source);
    std::memset(want.objectName, 0, sizeof want.objectName);
    std::memset(want.text, 0, sizeof want.text);
    auto fill = [](char* p, char* w, size_t n, size_t size, char first) {
      for (size_t i = 0; i < n; ++i) p[i] = w[i] = static_cast<char>(first + i % 26);
      if (n < size) p[n] = '\0';
    };
    fill(posted.source, want.source, c.source, sizeof posted.source, 'a');
    fill(posted.objectName, want.objectName, c.object, sizeof posted.objectName, 'A');
    fill(posted.text, want.text, c.text, sizeof posted.text, 'a');
    ASSERT_TRUE(mgr.Post(posted)) << c.name;
    expected.push_back(want);
  }
  ASSERT_TRUE(fake->waitFor(expected.size()));
  const auto got = fake->records();
  for (size_t i = 0; i < expected.size(); ++i) {
    uint8_t wantBytes[kLogRecordSize];
    uint8_t gotBytes[kLogRecordSize];
    logRecordEncode(expected[i], wantBytes);
    logRecordEncode(got[i], gotBytes);
    EXPECT_EQ(0, std::memcmp(wantBytes, gotBytes, sizeof wantBytes)) << cases[i].name;
  }
}

// Records posted one at a time, each just as the thread may be going back
// to sleep after the one before (its idle wait here is ten minutes, so a
// missed wake times the test out), every one at another moment of that.
TEST(MsgMgr, ARecordPostedAsTheThreadGoesToSleepWakesIt) {
  MsgMgrImpl mgr(600000);
  FakeTransport* fake = attachFake(mgr);
  ASSERT_NE(fake, nullptr);
  constexpr int kRecords = 300;
  for (int i = 0; i < kRecords; ++i) {
    ASSERT_TRUE(mgr.Post(record(8, "A", std::to_string(i).c_str())));
    ASSERT_TRUE(fake->waitFor(static_cast<size_t>(i + 1))) << "record " << i << " was never taken";
    // Around the thread's poll time, at steps of a quarter of a millisecond.
    std::this_thread::sleep_for(std::chrono::microseconds(250 * (i % 12)));
  }
  EXPECT_EQ(fake->records().size(), static_cast<size_t>(kRecords));
}

TEST(MsgMgr, TypeFlagsAndMutedNames) {
  MsgMgrImpl mgr;
  CountedPtr<MsgMgrTransport> t(new FakeTransport());
  ASSERT_TRUE(mgr.SetTransport(t));
  EXPECT_TRUE(mgr.IsEnabled(9, "A"));
  mgr.DisableType(9);
  EXPECT_FALSE(mgr.IsEnabled(9, "A"));
  EXPECT_FALSE(mgr.Post(record(9, "A", "w1")));
  EXPECT_TRUE(mgr.IsEnabled(8, "A"));
  for (int ignored : {13, 15, 99}) mgr.DisableType(ignored);
  EXPECT_TRUE(mgr.IsEnabled(12, "A"));
  mgr.DisableType(14);
  for (int type = 0; type <= 12; ++type) EXPECT_FALSE(mgr.IsEnabled(type, "A")) << type;
  mgr.EnableType(14);
  for (int type = 0; type <= 12; ++type) EXPECT_TRUE(mgr.IsEnabled(type, "A")) << type;
  EXPECT_FALSE(mgr.IsEnabled(13, "A"));

  mgr.AddName("DEV");
  mgr.AddName("Other");
  EXPECT_FALSE(mgr.IsEnabled(8, "dev"));
  EXPECT_TRUE(mgr.IsEnabled(8, "dev2"));
  mgr.RemoveName("dEv");
  EXPECT_TRUE(mgr.IsEnabled(8, "dev"));
  EXPECT_FALSE(mgr.IsEnabled(8, "OTHER"));
  mgr.RemoveName("All");
  EXPECT_TRUE(mgr.IsEnabled(8, "other"));
}

// Posting threads read the type flags and the muted names while the
// viewer's commands change them.
TEST(MsgMgr, FlagsChangeWhilePostingThreadsAsk) {
  MsgMgrImpl mgr;
  CountedPtr<MsgMgrTransport> t(new FakeTransport());
  ASSERT_TRUE(mgr.SetTransport(t));
  std::atomic<bool> done{false};
  std::vector<std::thread> askers;
  for (int i = 0; i < 3; ++i) {
    askers.emplace_back([&mgr, &done] {
      while (!done.load()) {
        for (int type = 0; type <= 12; ++type) mgr.IsEnabled(type, "Dev");
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    mgr.DisableType(round % 13);
    mgr.AddName("Dev");
    mgr.EnableType(round % 13);
    mgr.RemoveName("dev");
  }
  done = true;
  for (auto& a : askers) a.join();
  mgr.DisableType(9);
  EXPECT_FALSE(mgr.IsEnabled(9, "Dev"));
  EXPECT_TRUE(mgr.IsEnabled(8, "Dev"));
}

TEST(MsgMgr, ATransportThatFailsStopsLogging) {
  MsgMgrImpl mgr;
  auto* fake = new FakeTransport(false);
  CountedPtr<MsgMgrTransport> t(fake);
  ASSERT_TRUE(mgr.SetTransport(t));
  ASSERT_TRUE(mgr.Post(record(8, "A", "x")));
  ASSERT_EQ(EventFlag::Wait(fake->initEntered, 10000), 0);
  while (mgr.IsEnabled(8, "A")) std::this_thread::yield();
  EXPECT_FALSE(mgr.Post(record(8, "A", "y")));
  // A new transport starts logging again.
  auto* second = new FakeTransport();
  ASSERT_TRUE(mgr.SetTransport(CountedPtr<MsgMgrTransport>(second)));
  EXPECT_TRUE(mgr.Post(record(8, "A", "z")));
  ASSERT_TRUE(second->waitFor(1));
}

TEST(MsgMgr, FlushTellsWhetherEverythingWentOut) {
  {
    MsgMgrImpl mgr;
    auto* fake = new FakeTransport();
    ASSERT_TRUE(mgr.SetTransport(CountedPtr<MsgMgrTransport>(fake)));
    ASSERT_TRUE(mgr.Post(record(8, "A", "a")));
    EXPECT_TRUE(mgr.Flush());
    EXPECT_TRUE(fake->waitFor(1));
  }
  // A transport that fails while records wait ends the log thread; nothing
  // will send them, and Flush says so instead of waiting them out.
  MsgMgrImpl mgr;
  auto* fake = new FakeTransport(false, true);
  ASSERT_TRUE(mgr.SetTransport(CountedPtr<MsgMgrTransport>(fake)));
  ASSERT_TRUE(mgr.Post(record(8, "A", "a")));
  ASSERT_EQ(EventFlag::Wait(fake->initEntered, 10000), 0);
  for (const char* text : {"b", "c"}) ASSERT_TRUE(mgr.Post(record(8, "A", text)));
  fake->releaseInit->Set();
  EXPECT_FALSE(mgr.Flush());
  EXPECT_FALSE(mgr.IsEnabled(8, "A"));
}

// A flush waits until the records reached the transport, not only until
// the thread took them: while the sending of a taken record is held up, it
// keeps waiting (a log capture swapped after it, or a program ending after
// it, would otherwise lose that record or hand it to the next transport).
TEST(MsgMgr, FlushReturnsOnceTheRecordsReachedTheTransport) {
  MsgMgrImpl mgr;
  auto* fake = new FakeTransport(true, true);
  ASSERT_TRUE(mgr.SetTransport(CountedPtr<MsgMgrTransport>(fake)));
  ASSERT_TRUE(mgr.Post(record(8, "A", "a")));
  ASSERT_EQ(EventFlag::Wait(fake->initEntered, 10000), 0);  // "a" is taken; its sending waits
  auto flushed = std::async(std::launch::async, [&mgr] { return mgr.Flush(); });
  EXPECT_EQ(flushed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  fake->releaseInit->Set();
  EXPECT_TRUE(flushed.get());
  EXPECT_EQ(fake->records().size(), 1u);
}

TEST(MsgMgr, IdleRecordAfterThirtyEmptyWaits) {
  MsgMgrImpl mgr(1);
  FakeTransport* fake = attachFake(mgr);
  ASSERT_NE(fake, nullptr);
  ASSERT_TRUE(fake->waitFor(1));
  auto got = fake->records();
  EXPECT_EQ(got[0].type, 1u);
  EXPECT_STREQ(got[0].text, "Idle");
  EXPECT_STREQ(got[0].objectName, "MsgMgr");
}

TEST(MsgMgr, DestructionClosesAConnectedTransport) {
  auto* fake = new FakeTransport();
  CountedPtr<MsgMgrTransport> t(fake);
  {
    MsgMgrImpl mgr;
    ASSERT_TRUE(mgr.SetTransport(t));
    ASSERT_TRUE(mgr.Post(record(8, "A", "x")));
    ASSERT_TRUE(fake->waitFor(1));
  }
  EXPECT_TRUE(fake->closed);
}

class Traced : public MsgBase {
 public:
  Traced(const char* name, int n) : MsgBase(name, n) {}
};

// The process's manager: one test, since its transport is process state.
TEST(MsgBase, ObjectsLogThroughTheProcessManager) {
  MsgMgr* mgr = msgMgrInstance();
  ASSERT_EQ(mgr, &theMsgMgr);
  { Traced quiet("Quiet", -1); }  // no transport yet: nothing posted
  auto* fake = new FakeTransport();
  CountedPtr<MsgMgrTransport> hold(fake);
  ASSERT_TRUE(mgr->SetTransport(hold));
  {
    Traced dev("Dev", 3);
    EXPECT_STREQ(dev.ObjectName(), "Dev3");
    EXPECT_EQ(dev.Log(kLogErr, "value %d", 5), 1);
    std::string longText(300, 'L');
    EXPECT_EQ(dev.LogMsg("%s", longText.c_str()), 1);
    dev.Repost();
  }
  Traced plain("Dev", -1);
  EXPECT_STREQ(plain.ObjectName(), "Dev");
  ASSERT_TRUE(fake->waitFor(6));
  auto got = fake->records();
  EXPECT_EQ(got[0].type, 3u);
  EXPECT_STREQ(got[0].objectName, "Dev3");
  EXPECT_EQ(got[0].text[0], '(');
  EXPECT_EQ(got[1].type, 12u);
  EXPECT_STREQ(got[1].text, "value 5");
  EXPECT_EQ(got[2].type, 8u);
  EXPECT_EQ(std::string(got[2].text), std::string(255, 'L'));
  EXPECT_EQ(std::string(got[3].text), std::string(255, 'L'));  // the repost
  EXPECT_EQ(got[4].type, 4u);
  EXPECT_STREQ(got[5].objectName, "Dev");

  // A muted name logs nothing; a name with its instance number fits 31.
  static_cast<MsgMgrImpl*>(mgr)->AddName("MUTED");
  { Traced muted("muted", -1); }
  Traced longName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 7);
  EXPECT_EQ(std::strlen(longName.ObjectName()), 31u);
  static_cast<MsgMgrImpl*>(mgr)->RemoveName("all");
  mgr->SetTransport(CountedPtr<MsgMgrTransport>());
  EXPECT_FALSE(mgr->IsEnabled(8, "Dev"));
  for (const auto& r : fake->records()) EXPECT_STRNE(r.objectName, "muted");
}

class CollectingLog : public AppMsgLog {
 public:
  void Output(const char* text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

TEST(AppMsgLog, DayHeaderThenLines) {
  constexpr int kUnknownLevel = 9;  // none of the levels 0..5
  CollectingLog log;
  std::string line = log.Log(5, "QVmain", "Started %s", "now");
  log.Log(0, "src", "second");
  log.Log(kUnknownLevel, "src", "unknown level");
  ASSERT_EQ(log.lines.size(), 4u);  // the day header first
  EXPECT_NE(log.lines[0].find(", "), std::string::npos);
  EXPECT_EQ(line, log.lines[1]);
  // "hh:mm:ss.mmm:I:QVmain Started now"
  ASSERT_GT(line.size(), 13u);
  EXPECT_EQ(line.substr(12), ":I:QVmain Started now");
  EXPECT_EQ(log.lines[2].substr(12), ":E:src second");
  EXPECT_EQ(log.lines[3].substr(12), "::src unknown level");
  DebugMsgLogger quiet;
  quiet.Log(5, "x", "y");
}

TEST(FormatTaggedText, TagThenMessageCut) {
  char out[512];
  EXPECT_STREQ(formatTaggedText(out, "TAG", "n=%d", 4), "(TAG) n=4");
  std::string big(600, 'b');
  formatTaggedText(out, "T", "%s", big.c_str());
  EXPECT_EQ(std::strlen(out), 511u);
  CountedPtr<LEDManager> led(newLEDManager());
  led->Pulse(0);
  led->Set(1);
}

}  // namespace
