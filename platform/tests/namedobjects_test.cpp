/*
 * Checks the in-process semaphores, mutexes and memory blocks that are shared by name. Opening a
 * name either makes the object or returns the one still held, and the created flag tells which.
 * The object lasts as long as somebody holds a pointer to it, and the arguments of a later open do
 * not alter it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/namedmemory.h"
#include "platform/waitobjects.h"

namespace {

// A timeout of 0 makes this a try: it returns at once, and on success it has taken the count or
// the ownership.
int tryTake(platform::WaitObject* o) { return platform::waitForObjects(&o, 1, false, 0); }

TEST(Semaphore, CountsUpToItsMaximum) {
  platform::Semaphore s(1, 2);
  EXPECT_EQ(tryTake(&s), platform::kWaitObject0);
  EXPECT_EQ(tryTake(&s), platform::kWaitTimeout);
  // The count was used up above, so releasing 2 brings it from 0 to the maximum of 2. One more
  // would make 3 and is refused whole.
  EXPECT_TRUE(s.release(2));
  EXPECT_FALSE(s.release());  // past the maximum: no change
  EXPECT_FALSE(s.release(0));
  int other = 0;
  std::thread([&] { other = tryTake(&s); }).join();  // no owner
  EXPECT_EQ(other, platform::kWaitObject0);
  // Of the 2 counts the other thread took one and this takes the last, so the next try times out.
  EXPECT_EQ(tryTake(&s), platform::kWaitObject0);
  EXPECT_EQ(tryTake(&s), platform::kWaitTimeout);
}

TEST(NamedObjects, OneObjectPerNameWhileHeld) {
  bool created = false;
  auto s1 = platform::openNamedSemaphore("no_sem", 0, 1, &created);
  EXPECT_TRUE(created);
  auto s2 = platform::openNamedSemaphore("no_sem", 1, 1, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(tryTake(s2.get()), platform::kWaitTimeout);  // the first call's counts hold

  auto m1 = platform::openNamedMutex("no_mutex", true, &created);
  EXPECT_TRUE(created);
  int other = 0;
  std::thread([&] { other = tryTake(m1.get()); }).join();
  EXPECT_EQ(other, platform::kWaitTimeout);  // owned by its maker
  auto m2 = platform::openNamedMutex("no_mutex", true, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(m1, m2);
  EXPECT_TRUE(m1->release());
  EXPECT_FALSE(m1->release());  // opening did not take it again
  // Both pointers have to go before the name is free. With either still held, the next open would
  // find the old mutex and report created as false.
  m1.reset();
  m2.reset();
  platform::openNamedMutex("no_mutex", false, &created);
  EXPECT_TRUE(created);  // nobody held the old one
}

TEST(NamedMemory, SharedZeroFilledAndAligned) {
  bool created = false;
  int code = -1;
  auto a = platform::openNamedMemory("no_mem", 100, &created, &code);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(a->size(), 100u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a->data()) % 64, 0u);
  for (size_t i = 0; i < a->size(); ++i) ASSERT_EQ(a->data()[i], 0);
  // Written through the first pointer and read through the second below, which shows that both
  // openings see the same bytes.
  a->data()[5] = 42;
  auto b = platform::openNamedMemory("no_mem", 500, &created, nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(b->size(), 100u);  // the first maker's size
  EXPECT_EQ(b->data()[5], 42);
}

}  // namespace
