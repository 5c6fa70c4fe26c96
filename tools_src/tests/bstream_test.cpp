/*
 * Covers the byte streams: one that grows in memory, one over a fixed buffer, one on files, and a
 * sizer that only counts. They share the bStream interface but differ in what Read and Write
 * return: the memory streams and the sizer give a byte count, and the file stream gives 1 for a
 * whole transfer and 0 for a short one. The vMemory tests pin down the growth steps and the upper
 * limit.
 */
#include "qvtoolslib/bstream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qvtoolslib/pstream.h"
#include "testing/tempfolder.h"

TEST(bStreamPlus, GrowsByQuadrupling) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  std::vector<uint8_t> bytes(5000, 0xAB);
  // 5000 bytes exceed the first 4096, so this single write makes the memory grow.
  EXPECT_EQ(s->Write(bytes.data(), 5000), 5000);
  EXPECT_EQ(s->Position(), 5000);
  EXPECT_EQ(s->StreamSize(), 5000);
  CountedPtr<Blob> blob = s;
  EXPECT_EQ(blob->Size(), 5000);
  EXPECT_EQ(blob->Data()[4999], 0xAB);
}

TEST(bStreamPlus, PeekClampsAndKeepsPosition) {
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i);
  CountedPtr<bStreamPlus> s(newbStreamPlus(bytes, 16));
  ASSERT_TRUE(s->Seek(10));
  uint8_t out[12] = {};
  // From position 10 of 16 only 6 bytes remain, so a request for 12 is cut to 6; Read then returns
  // the same 6 because Peek did not move.
  EXPECT_EQ(s->Peek(out, 12), 6);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(s->Position(), 10);
  EXPECT_EQ(s->Read(out, 12), 6);
  EXPECT_EQ(s->Position(), 16);
}

TEST(bStreamPlus, SeekPastEndZeroFillsAfterReset) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  // The 0xEE bytes would show up in the read below if Seek extended the stream over old contents
  // without clearing them.
  std::vector<uint8_t> junk(100, 0xEE);
  s->Write(junk.data(), 100);
  s->Reset();
  EXPECT_EQ(s->StreamSize(), 0);
  ASSERT_TRUE(s->Seek(50));
  EXPECT_EQ(s->StreamSize(), 50);
  s->Seek(0);
  uint8_t out[50];
  ASSERT_EQ(s->Read(out, 50), 50);
  for (uint8_t b : out) ASSERT_EQ(b, 0);
  EXPECT_FALSE(s->Seek(-1));
  EXPECT_FALSE(s->Seek(int64_t{1} << 32));
}

TEST(vMemory, GrowthLimit) {
  vMemoryImpl m;
  EXPECT_EQ(m.Capacity(), 4096);
  m.ExtendTo(4097);
  EXPECT_EQ(m.Capacity(), 16384);
  // This limit is itself a step of the growth, 4096 * 4^7 = 67108864, so it can be reached
  // exactly, and one byte more throws.
  m.ExtendTo(67108864);
  EXPECT_EQ(m.Capacity(), 67108864);
  try {
    m.ExtendTo(67108865);
    FAIL() << "no exception";
  } catch (const ToolsException& e) {
    EXPECT_NE(std::string(e.Text()).find("Requested size too large"), std::string::npos);
  }
}

// Growing keeps what was written and gives zero bytes after it, across
// every step of the quadrupling.
TEST(vMemory, GrowthKeepsBytesAndZeroesTheRest) {
  vMemoryImpl m;
  for (int64_t i = 0; i < 4096; ++i) m.Data()[i] = static_cast<uint8_t>(i * 7 + 1);
  // One byte above 1048576 forces five steps: 4096, 16384, 65536, 262144, 1048576, 4194304.
  m.ExtendTo(1048577);
  ASSERT_EQ(m.Capacity(), 4194304);
  for (int64_t i = 0; i < 4096; ++i) ASSERT_EQ(m.Data()[i], static_cast<uint8_t>(i * 7 + 1)) << i;
  // Samples the new area at a stride that drifts against the 4096-byte blocks; the last byte is
  // checked on its own because the stride may miss it.
  for (int64_t i = 4096; i < m.Capacity(); i += 4093) ASSERT_EQ(m.Data()[i], 0) << i;
  EXPECT_EQ(m.Data()[m.Capacity() - 1], 0);
}

TEST(bStreamMem, ClampsToCapacity) {
  uint8_t mem[8] = {};
  CountedPtr<bStream> s(newbStreamMemA(mem, 8));
  // A failed seek still moves: the position ends at the capacity, 8, not where it was.
  EXPECT_FALSE(s->Seek(20));
  EXPECT_EQ(s->Position(), 8);
  ASSERT_TRUE(s->Seek(6));
  const uint8_t four[4] = {1, 2, 3, 4};
  // Only two places are left after position 6, so the first two bytes are stored and the rest
  // dropped.
  EXPECT_EQ(s->Write(four, 4), 2);
  EXPECT_EQ(mem[6], 1);
  EXPECT_EQ(mem[7], 2);
  EXPECT_EQ(s->Size(), 8);
}

TEST(bStreamFile, WholeTransfersAndBlankPaths) {
  for (const char* blank : {"", "  , \t", "\r\n"}) EXPECT_EQ(openbStreamFileRead(blank), nullptr) << blank;
  EXPECT_EQ(openbStreamFileRead(nullptr), nullptr);
  EXPECT_EQ(openbStreamFileRead("/nonexistent/dir/x.bin"), nullptr);

  TempFolder dir;
  std::string path = dir.file("bstream_file_test.bin");
  {
    CountedPtr<bStream> w(openbStreamFileWrite(path.c_str()));
    ASSERT_TRUE(w.isSet());
    EXPECT_EQ(w->Write("hello", 5), 1);
    EXPECT_EQ(w->Size(), 5);
  }
  CountedPtr<bStream> r(openbStreamFileRead(path.c_str()));
  ASSERT_TRUE(r.isSet());
  char buf[12];
  EXPECT_EQ(r->Peek(buf, 3), 1);
  EXPECT_EQ(r->Position(), 0);
  EXPECT_EQ(r->Read(buf, 12), 0);  // only 5 left
}

TEST(bStreamFile, TempFileWorks) {
  CountedPtr<bStream> t(openTempbStreamFile());
  ASSERT_TRUE(t.isSet());
  EXPECT_EQ(t->Write("abc", 3), 1);
  ASSERT_TRUE(t->Seek(0));
  char buf[3];
  EXPECT_EQ(t->Read(buf, 3), 1);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

// A record written through the sizer, then into memory of exactly that
// size, gives the bytes a growable stream gives; the sizer has no 64 MiB cap.
TEST(bStreamSizer, SizesWhatAMemoryStreamWouldHold) {
  // The child writer's block ends before the last PutInt, so the child is finished before its
  // parent writes again.
  auto write = [](bStream* s) {
    pStreamWriter top(s, 7, 1);
    top.PutString("text");
    {
      pStreamWChild child(top, 8, 2);
      child.PutInt(42);
      child.PutDouble(2.5);
    }
    top.PutInt(-1);
  };
  CountedPtr<bStream> sizer(newbStreamSizer());
  write(sizer.get());
  CountedPtr<bStreamPlus> plus(newbStreamPlusMem());
  write(plus.get());
  ASSERT_EQ(sizer->Size(), plus->StreamSize());
  EXPECT_EQ(sizer->Position(), sizer->Size());
  std::vector<uint8_t> exact(static_cast<size_t>(sizer->Size()));
  // The buffer has no spare byte: had the sizer counted too few, this stream would cut the record
  // short and the comparison would fail.
  CountedPtr<bStream> mem(newbStreamMemA(exact.data(), static_cast<int32_t>(exact.size())));
  write(mem.get());
  EXPECT_EQ(std::vector<uint8_t>(plus->Data(), plus->Data() + plus->StreamSize()), exact);

  uint8_t byte = 0;
  EXPECT_EQ(sizer->Read(&byte, 1), 0);
  EXPECT_FALSE(sizer->Seek(-1));
  EXPECT_TRUE(sizer->Seek(kMaxGrowableBytes + 1));
  EXPECT_EQ(sizer->Write(&byte, 1), 1);
  EXPECT_EQ(sizer->Size(), kMaxGrowableBytes + 2);
}
