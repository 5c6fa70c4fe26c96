/*
 * Checks named blocks carved out of a named shared region, through sharedMemMap's default region
 * and through managers made for one test. A manager walks a chain of 64-byte headers from the root
 * at offset 0, returns the block whose name matches, or appends a new one. Several tests open the
 * same region by its name to read or damage the headers directly. Failures give null and, where
 * the caller passed a buffer, a text.
 */
#include "qvtoolslib/sharedmem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/namedmemory.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/countedptr.h"

namespace {

// Blocks of the default region stay for the process: a name per run keeps
// repeated runs apart.
std::string fresh(const char* base) {
  static int run = 0;
  return std::string(base) + "_" + std::to_string(++run);
}

// The region behind a manager, for looking at its bytes.
std::shared_ptr<platform::NamedMemory> regionOf(const std::string& mgrName) {
  bool created = true;
  // Works only once a manager has made the region: created must come back false, which shows that
  // this is the existing region and not a new one.
  auto r = platform::openNamedMemory(mgrName + "_MEMMAP", 0, &created, nullptr);
  EXPECT_FALSE(created);
  return r;
}

TEST(SharedMemMgr, SameNameSameBlockCreatedOnce) {
  bool created = false;
  char err[kSharedMemErrorSize] = "";
  const std::string name = fresh("smm_same");
  std::string other = name;
  // Index 4 is the first letter after "smm_", so only its case differs.
  other[4] = 'S';  // names are case-sensitive
  void* a = sharedMemMap(name.c_str(), 16, &created, err);
  ASSERT_NE(a, nullptr) << err;
  EXPECT_TRUE(created);
  void* b = sharedMemMap(name.c_str(), 16, &created, err);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(created);
  void* c = sharedMemMap(other.c_str(), 16, &created, err);
  EXPECT_NE(c, a);
  EXPECT_TRUE(created);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
}

TEST(SharedMemMgr, RegionLayoutIsByteExact) {
  CountedPtr<SharedMemMgr> mgr(newSharedMemMgr("smm_layout", 1024));
  bool created = false;
  auto* a = static_cast<uint8_t*>(mgr->map("alpha", 10, &created, nullptr));
  auto* b = static_cast<uint8_t*>(mgr->map("beta", 64, &created, nullptr));
  auto* c = static_cast<uint8_t*>(mgr->map("", 0, &created, nullptr));
  ASSERT_TRUE(a && b && c);
  auto region = regionOf("smm_layout");
  ASSERT_NE(region, nullptr);
  const uint8_t* r = region->data();
  struct Header {
    int at;
    const char* name;
    uint32_t size;
    uint32_t next;
  };
  // A header holds the name in bytes 0 to 55, the data size at 56 and the next header's offset at
  // 60, where 0 ends the chain. Sizes round up to 64: alpha asks for 10, gets 64, and its header
  // at 64 plus data at 128 puts beta at 192.
  const Header expected[] = {{0, "smm_layout", 0, 64}, {64, "alpha", 64, 192}, {192, "beta", 64, 320}, {320, "", 0, 0}};
  for (const Header& h : expected) {
    SCOPED_TRACE(h.at);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + h.at), h.name);
    EXPECT_EQ(loadLE32(r + h.at + 56), h.size);
    EXPECT_EQ(loadLE32(r + h.at + 60), h.next);
  }
  EXPECT_EQ(a, r + 128);
  EXPECT_EQ(b, r + 256);
  // A block of size 0 has a data address all the same, which is also where the next header goes.
  EXPECT_EQ(c, r + 384);

  // A new block's data comes zero-filled whatever the region held there.
  uint8_t* d = region->data() + 448;
  std::memset(d, 0xA5, 16);
  EXPECT_EQ(mgr->map("delta", 16, &created, nullptr), d);
  EXPECT_TRUE(created);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], 0) << i;
}

TEST(SharedMemMgr, FailuresGiveTheirTexts) {
  CountedPtr<SharedMemMgr> mgr(newSharedMemMgr("smm_full", 256));
  bool created = true;
  char err[kSharedMemErrorSize] = "";
  ASSERT_NE(mgr->map("a", 100, &created, err), nullptr) << err;  // 64 + 64 + 100 = 228 fits
  struct Case {
    const char* name;
    int size;
    const char* text;
  };
  // Block a has its header at 64 and 128 bytes of data from 128, so the region is full at 256. A
  // block b would put its header at 256 and data at 320, hence 321 for one byte. The largest int
  // gives 2147483967, a sum that needs more than a signed 32-bit integer.
  const Case cases[] = {
      {"b", 1, "SharedMemMgr::map(): overflow max=256 req=321 bytes."},
      {"b", 0x7fffffff, "SharedMemMgr::map(): overflow max=256 req=2147483967 bytes."},
      {"a", 129, "SharedMemMgr::map(): a holds 128 bytes, 129 requested."},
      {"b", -1, "SharedMemMgr::map(): bad size -1."},
      {"0123456789012345678901234567890123456789012345678901234567890", 4,
       "SharedMemMgr::map(): name too long (61 characters, at most 55)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set to the opposite of what is expected, so a map that leaves created alone is caught.
    created = true;
    err[0] = 0;
    EXPECT_EQ(mgr->map(c.name, c.size, &created, err), nullptr);
    EXPECT_FALSE(created);
    EXPECT_STREQ(err, c.text);
  }
  // A failure changes nothing: the block that fits is still handed out.
  EXPECT_NE(mgr->map("a", 128, &created, err), nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(mgr->map("b", 1, &created, nullptr), nullptr);  // no text wanted

  // The default region is 65,536 bytes.
  EXPECT_EQ(sharedMemMap("smm_huge", 0x10000, &created, err), nullptr);
  EXPECT_EQ(std::string(err).rfind("SharedMemMgr::map(): overflow max=65536 req=", 0), 0u) << err;
}

TEST(SharedMemMgr, RegionThatCannotBeMade) {
  char err[kSharedMemErrorSize] = "";
  // Ten bytes cannot hold even the root header. Making the manager reports nothing; the failure
  // comes out of map.
  CountedPtr<SharedMemMgr> tiny(newSharedMemMgr("smm_tiny", 10));
  EXPECT_EQ(tiny->map("x", 1, nullptr, err), nullptr);
  EXPECT_EQ(std::string(err).rfind("SharedMemMgr::init(): ", 0), 0u) << err;
  EXPECT_GT(strlen(err), strlen("SharedMemMgr::init(): "));

  // A second manager cannot view more than the region of its name holds.
  CountedPtr<SharedMemMgr> small(newSharedMemMgr("smm_sized", 256));
  CountedPtr<SharedMemMgr> large(newSharedMemMgr("smm_sized", 512));
  // Mapping through small first fixes the region at 256 bytes before large asks for 512.
  ASSERT_NE(small->map("x", 1, nullptr, err), nullptr);
  err[0] = 0;
  EXPECT_EQ(large->map("x", 1, nullptr, err), nullptr);
  EXPECT_EQ(std::string(err).rfind("SharedMemMgr::init(): ", 0), 0u) << err;
}

TEST(SharedMemMgr, ManagersOfOneNameShareTheRegion) {
  CountedPtr<SharedMemMgr> m1(newSharedMemMgr("smm_twin", 1024));
  CountedPtr<SharedMemMgr> m2(newSharedMemMgr("smm_twin", 1024));
  bool created1 = false, created2 = true;
  void* p1 = m1->map("block", 8, &created1, nullptr);
  void* p2 = m2->map("block", 8, &created2, nullptr);
  EXPECT_NE(p1, nullptr);
  EXPECT_EQ(p1, p2);
  EXPECT_TRUE(created1);
  EXPECT_FALSE(created2);
}

TEST(SharedMemMgr, BrokenChainIsReportedNotFollowed) {
  CountedPtr<SharedMemMgr> mgr(newSharedMemMgr("smm_broken", 1024));
  ASSERT_NE(mgr->map("a", 8, nullptr, nullptr), nullptr);
  auto region = regionOf("smm_broken");
  uint8_t* r = region->data();
  struct Case {
    int at;
    uint32_t value;
  };
  // Offset 60 is the root's next field; 120 and 124 are the size and next fields of block a, whose
  // header starts at 64.
  const Case cases[] = {
      {60, 8},        // root points into itself
      {124, 64},      // block points back at itself
      {124, 1000},    // header past the end
      {120, 100000},  // size passes the region, next lies inside it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const uint32_t saved = loadLE32(r + c.at);
    storeLE32(r + c.at, c.value);
    // A next offset of 192 is sound for block a, so only a check of the size can catch this case.
    if (c.at == 120) storeLE32(r + 124, 192);
    char err[kSharedMemErrorSize] = "";
    EXPECT_EQ(mgr->map("zz", 8, nullptr, err), nullptr);
    EXPECT_EQ(std::string(err).rfind("SharedMemMgr::map(): broken block chain at offset ", 0), 0u) << err;
    storeLE32(r + c.at, saved);
    // Block a is the last one, so 0 is its proper next value; this also undoes the extra store
    // above.
    storeLE32(r + 124, 0);
  }
  // A name without its terminator.
  std::memset(r + 64, 'n', 56);
  EXPECT_EQ(mgr->map("zz", 8, nullptr, nullptr), nullptr);
}

TEST(SharedMemMgr, ThreadsMappingOneNameGetOneBlock) {
  std::atomic<int> made{0};
  std::vector<void*> got(8, nullptr);
  const std::string name = fresh("smm_race");
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] {
      bool created = false;
      got[i] = sharedMemMap(name.c_str(), 32, &created);
      if (created) ++made;
    });
  }
  for (auto& t : threads) t.join();
  // One thread makes the block and the other seven find it, whatever order they run in.
  EXPECT_EQ(made.load(), 1);
  for (void* p : got) EXPECT_EQ(p, got[0]);
  EXPECT_NE(got[0], nullptr);
}

}  // namespace
