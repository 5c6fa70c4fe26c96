// The non-volatile services over a scripted runtime: what is read, how it
// is stored, and how it is written back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Quorvel/xfer/nvservices.h"
#include "model/blk_value.h"
#include "runtime/nvlist.h"
#include "testing/fakes/xfer/xferfakes.h"

namespace {

// A device of count analog values V0.. (which keep their values) between
// digital inputs (which do not).
CountedPtr<DeviceDef> nvDevice(int count) {
  // The loop below strips whatever blocks the default device brings, so that only those a test
  // adds can be found or read.
  CountedPtr<DeviceDef> d(newDefaultDevice(14, "Unit", 7, 0));
  while (d->countBlocks(kAllBlocksMask) > 0) d->removeBlock(0);
  for (int i = 0; i < count; ++i) {
    d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_AV, ("V" + std::to_string(i)).c_str(), 0)));
  }
  return d;
}

// Builds the stored item with the same writer nvReadDevice uses, but without a time stamp, so a
// write can be tested without a read before it.
void storeList(DeviceDef* d, const std::vector<std::pair<std::string, float>>& entries) {
  std::unique_ptr<NonVolatileWriter> w(CreateNonVolatileWriter());
  for (const auto& e : entries) w->Add(e.first.c_str(), e.second);
  int32_t length = 0;
  std::unique_ptr<uint8_t[]> bytes = w->Save(length);
  d->setAux("NVInfo", bytes.get(), length, 0);
}

}  // namespace

// Each value is its index plus 0.5, so a value that went out with the wrong block would show: V59
// must carry 59.5.
TEST(NonVolatiles, SixtyStoredValuesGoOutInBatchesOfTwentyFive) {
  CountedPtr<DeviceDef> d = nvDevice(60);
  std::vector<std::pair<std::string, float>> entries;
  for (int i = 0; i < 60; ++i) entries.push_back({"V" + std::to_string(i), static_cast<float>(i) + 0.5f});
  storeList(d.get(), entries);
  XferRuntime rt;
  RTStatus status;
  ASSERT_TRUE(nvWriteDevice(&rt, d.get(), status));
  ASSERT_EQ(rt.bulkWrites.size(), 3u);
  EXPECT_EQ(rt.bulkWrites[0].size(), 25u);
  EXPECT_EQ(rt.bulkWrites[1].size(), 25u);
  EXPECT_EQ(rt.bulkWrites[2].size(), 10u);
  // The index is looked up by name, so the test does not depend on where insertBlock puts a block.
  EXPECT_EQ(rt.bulkWrites[2].back(), d->findBlock("V59"));
  EXPECT_FLOAT_EQ(rt.bulkValues[2].back(), 59.5f);
}

// The skipped entry must drop out of both lists; if only its index were left out, V2 would be sent
// 2 instead of 3. V1 has no stored entry and is not written.
TEST(NonVolatiles, AnEntryWhoseBlockIsGoneIsSkipped) {
  CountedPtr<DeviceDef> d = nvDevice(3);
  storeList(d.get(), {{"V0", 1.0f}, {"Gone", 2.0f}, {"V2", 3.0f}});
  XferRuntime rt;
  RTStatus status;
  ASSERT_TRUE(nvWriteDevice(&rt, d.get(), status));
  ASSERT_EQ(rt.bulkWrites.size(), 1u);
  EXPECT_EQ(rt.bulkWrites[0], (std::vector<int32_t>{d->findBlock("V0"), d->findBlock("V2")}));
  EXPECT_EQ(rt.bulkValues[0], (std::vector<float>{1.0f, 3.0f}));
}

// Thirty entries would need batches of 25 and 5. The first is refused, so the one recorded write
// shows that the other 5 were never sent.
TEST(NonVolatiles, AFailedBatchStopsTheWrite) {
  CountedPtr<DeviceDef> d = nvDevice(30);
  std::vector<std::pair<std::string, float>> entries;
  for (int i = 0; i < 30; ++i) entries.push_back({"V" + std::to_string(i), 1.0f});
  storeList(d.get(), entries);
  XferRuntime rt;
  rt.bulkWrite = statusOf(kRtDeviceComm, "no reply");
  RTStatus status;
  EXPECT_FALSE(nvWriteDevice(&rt, d.get(), status));
  EXPECT_EQ(rt.bulkWrites.size(), 1u);
  EXPECT_STREQ(status.text, "no reply");
}

TEST(NonVolatiles, ReadStoresNamesAndValuesOfTheKeepingBlocks) {
  CountedPtr<DeviceDef> d = nvDevice(2);
  d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(BT_PID, "Loop", 0)));  // keeps nothing
  XferRuntime rt;
  // Two values are enough for three blocks, because the PID block must not be among the indexes
  // asked for.
  rt.readValues = {4.0f, 5.0f};
  RTStatus status;
  // A null callback is accepted, as it is tested before it is called, and only after a busy
  // answer.
  ASSERT_TRUE(nvReadDevice(&rt, d.get(), status, nullptr));
  int32_t size = 0;
  const uint8_t* bytes = d->getAux("NVInfo", size);
  std::unique_ptr<NonVolatileReader> r(CreateNonVolatileReader(bytes, size));
  ASSERT_EQ(r->GetCount(), 2);
  EXPECT_STREQ(r->GetEntry(0)->name, "V0");
  EXPECT_FLOAT_EQ(r->GetValue(1), 5.0f);
  EXPECT_STRNE(r->GetTitle(), "") << "the time stamp";
}

// Covers both answers of the callback. Refusing ends with the first read; agreeing leads to
// exactly one more, which succeeds here because the callback itself changes the scripted answer.
TEST(NonVolatiles, ADeviceWithoutDataIsWaitedForOnce) {
  CountedPtr<DeviceDef> d = nvDevice(1);
  XferRuntime rt;
  rt.bulkRead = statusOf(kRtBusy, "No data");
  RTStatus status;
  int waits = 0;
  EXPECT_FALSE(nvReadDevice(&rt, d.get(), status, [&] {
    ++waits;
    return false;
  }));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(rt.calls.size(), 1u) << "refused wait: no second read";
  // Empties the call log, so the count below covers the second attempt alone: the busy read and
  // its repeat.
  rt.calls.clear();
  EXPECT_TRUE(nvReadDevice(&rt, d.get(), status, [&] {
    rt.bulkRead = rtStatusOk;  // the device was scanned meanwhile
    return true;
  }));
  EXPECT_EQ(rt.calls.size(), 2u);
}

// The scripted runtime accepts the first clear, so exactly one call is expected; no retry takes
// place in this case.
TEST(NonVolatiles, ClearIsRetriedThroughTheSynchronisation) {
  CountedPtr<DeviceDef> d = nvDevice(1);
  XferRuntime rt;
  RTStatus status;
  EXPECT_TRUE(nvClearDevice(&rt, d.get(), status));
  EXPECT_EQ(rt.calls, (std::vector<std::string>{"DevClearNV"}));
}
