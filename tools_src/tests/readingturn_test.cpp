#include "tools_src/readingturn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Reader = ReadingTurn::Reader;

// Brings a fresh turn to the reader named, as the socket's two sides do.
void bringTo(ReadingTurn& t, Reader r) {
  switch (r) {
    case Reader::kThread: break;
    case Reader::kParked:
      t.TakeForCaller();
      t.GiveBack();
      break;
    case Reader::kCaller: t.TakeForCaller(); break;
    case Reader::kEnded: t.End(); break;
  }
}

enum class Event { kThreadTakes, kThreadTakesAfterCaller, kCallerTakes, kGiveBack, kEnd, kRestart };

// The reader a step found (the one before it) where it gives one.
Reader apply(ReadingTurn& t, Event e) {
  const Reader before = t.Now();
  switch (e) {
    case Event::kThreadTakes: return t.TakeForThread(false);
    case Event::kThreadTakesAfterCaller: return t.TakeForThread(true);
    case Event::kCallerTakes: return t.TakeForCaller();
    case Event::kGiveBack: t.GiveBack(); break;
    case Event::kEnd: t.End(); break;
    case Event::kRestart: t.Restart(); break;
  }
  return before;
}

}  // namespace

TEST(ReadingTurn, EveryTransitionThatDoesNotWait) {
  struct Case {
    Reader from;
    Event event;
    Reader found;
    Reader to;
  };
  const Case cases[] = {
      // The thread reads whenever no caller does; back from callers it
      // hears so.
      {Reader::kThread, Event::kThreadTakes, Reader::kThread, Reader::kThread},
      {Reader::kParked, Event::kThreadTakes, Reader::kParked, Reader::kThread},
      {Reader::kCaller, Event::kThreadTakes, Reader::kCaller, Reader::kCaller},
      {Reader::kEnded, Event::kThreadTakes, Reader::kEnded, Reader::kEnded},
      {Reader::kThread, Event::kThreadTakesAfterCaller, Reader::kThread, Reader::kThread},
      {Reader::kParked, Event::kThreadTakesAfterCaller, Reader::kParked, Reader::kThread},
      {Reader::kEnded, Event::kThreadTakesAfterCaller, Reader::kEnded, Reader::kEnded},
      // A caller takes the turn between the thread's reads, or from a
      // parked thread; a second caller and an ended reception refuse it.
      {Reader::kThread, Event::kCallerTakes, Reader::kThread, Reader::kCaller},
      {Reader::kParked, Event::kCallerTakes, Reader::kParked, Reader::kCaller},
      {Reader::kCaller, Event::kCallerTakes, Reader::kCaller, Reader::kCaller},
      {Reader::kEnded, Event::kCallerTakes, Reader::kEnded, Reader::kEnded},
      // Only a caller gives back.
      {Reader::kThread, Event::kGiveBack, Reader::kThread, Reader::kThread},
      {Reader::kParked, Event::kGiveBack, Reader::kParked, Reader::kParked},
      {Reader::kCaller, Event::kGiveBack, Reader::kCaller, Reader::kParked},
      {Reader::kEnded, Event::kGiveBack, Reader::kEnded, Reader::kEnded},
      {Reader::kThread, Event::kEnd, Reader::kThread, Reader::kEnded},
      {Reader::kCaller, Event::kEnd, Reader::kCaller, Reader::kEnded},
      // A new thread reads from the start, unless a caller still holds.
      {Reader::kThread, Event::kRestart, Reader::kThread, Reader::kThread},
      {Reader::kParked, Event::kRestart, Reader::kParked, Reader::kThread},
      {Reader::kCaller, Event::kRestart, Reader::kCaller, Reader::kCaller},
      {Reader::kEnded, Event::kRestart, Reader::kEnded, Reader::kThread},
  };
  for (const Case& c : cases) {
    ReadingTurn t;
    bringTo(t, c.from);
    ASSERT_EQ(t.Now(), c.from);
    EXPECT_EQ(apply(t, c.event), c.found) << static_cast<int>(c.from) << " " << static_cast<int>(c.event);
    EXPECT_EQ(t.Now(), c.to) << static_cast<int>(c.from) << " " << static_cast<int>(c.event);
    EXPECT_EQ(t.Waiting(), 0);
  }
}

TEST(ReadingTurn, TheThreadHandsOnBetweenReads) {
  ReadingTurn t;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(t.TakeForThread(false), Reader::kThread);
    t.HandOn();
  }
  // Between reads a caller takes the turn without waiting.
  EXPECT_EQ(t.TakeForCaller(), Reader::kThread);
  EXPECT_EQ(t.Waiting(), 0);
  EXPECT_EQ(t.Now(), Reader::kCaller);
}

// Two scripted threads: one holds the turn, the other arrives and must wait
// until the first lets go.
TEST(ReadingTurn, OneWaitsUntilTheOtherLetsGo) {
  struct Case {
    const char* name;
    std::function<void(ReadingTurn&)> hold;
    std::function<Reader(ReadingTurn&)> arrive;
    std::function<void(ReadingTurn&)> letGo;
    Reader found;
    Reader to;
  };
  const auto threadReads = [](ReadingTurn& t) { ASSERT_EQ(t.TakeForThread(false), Reader::kThread); };
  const auto callerReads = [](ReadingTurn& t) {
    ASSERT_EQ(t.TakeForCaller(), Reader::kThread);
    ASSERT_EQ(t.TakeForThread(false), Reader::kCaller);  // the thread parks
  };
  const auto callerArrives = [](ReadingTurn& t) { return t.TakeForCaller(); };
  const auto threadLooksAfterEnd = [](ReadingTurn& t) { return t.TakeForThread(true); };
  const Case cases[] = {
      {"a caller arrives while the thread reads", threadReads, callerArrives,
       [](ReadingTurn& t) { t.HandOn(); }, Reader::kThread, Reader::kCaller},
      {"the thread's read ends reception while a caller waits", threadReads, callerArrives,
       [](ReadingTurn& t) { t.End(); }, Reader::kEnded, Reader::kEnded},
      {"the parked thread saw the end and waits for the caller", callerReads, threadLooksAfterEnd,
       [](ReadingTurn& t) { t.GiveBack(); }, Reader::kParked, Reader::kThread},
      {"an end while parked", callerReads, threadLooksAfterEnd, [](ReadingTurn& t) { t.End(); },
       Reader::kEnded, Reader::kEnded},
  };
  for (const Case& c : cases) {
    ReadingTurn t;
    c.hold(t);
    std::atomic<bool> arrived{false};
    Reader found = Reader::kThread;
    std::thread second([&] {
      found = c.arrive(t);
      arrived = true;
    });
    while (t.Waiting() == 0 && !arrived) std::this_thread::yield();
    EXPECT_FALSE(arrived) << c.name;
    c.letGo(t);
    second.join();
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(t.Now(), c.to) << c.name;
    EXPECT_EQ(t.Waiting(), 0) << c.name;
  }
}
