/*
 * Round-trips controller definition data through the packer and unpacker, and checks the blob's
 * frame and the refusal of bad input. A blob starts with the unpacked size in four little-endian
 * bytes, followed by the packed data, which closes with an end marker. The helpers make repeatable
 * input and handle buffer sizes and ownership, so a test can work with plain vectors. Bad blobs
 * come mainly from changing one thing in a good one.
 */
#include "qvtoolslib/packeddef.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The buffer gets the worst-case size first, since the packer refuses anything smaller, and is
// then cut to the n bytes really written.
std::vector<uint8_t> pack(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(static_cast<size_t>(packedDefCapacity(static_cast<int32_t>(data.size()))));
  int32_t n = -1;
  EXPECT_TRUE(packControllerDefBlob(data.data(), static_cast<int32_t>(data.size()), out.data(),
                                    static_cast<int32_t>(out.size()), n));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool unpack(const std::vector<uint8_t>& blob, std::vector<uint8_t>* data) {
  // A non-null dummy makes the null check below prove that a failing call resets the pointer.
  // Without that reset, owned would call delete[] on address 1.
  uint8_t* p = reinterpret_cast<uint8_t*>(1);
  int32_t n = -1;
  bool ok = unpackControllerDefBlob(blob.data(), static_cast<int32_t>(blob.size()), p, n);
  std::unique_ptr<uint8_t[]> owned(p);
  if (!ok) {
    EXPECT_EQ(p, nullptr);
    return false;
  }
  data->assign(p, p + n);
  return true;
}

// Text mode repeats the 11 characters of "controller ", and i % 11 never reaches the terminator.
// Random mode starts from a fixed seed, so each run sees the same bytes.
std::vector<uint8_t> sample(size_t n, bool random) {
  std::vector<uint8_t> d(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    d[i] = random ? static_cast<uint8_t>(x >> 16) : static_cast<uint8_t>("controller "[i % 11]);
  }
  return d;
}

void setSize(std::vector<uint8_t>& blob, uint32_t size) {
  for (int i = 0; i < 4; ++i) blob[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
}

}  // namespace

TEST(PackedDef, RoundTrips) {
  for (size_t n : {size_t{1}, size_t{15}, size_t{1000}, size_t{70000}}) {
    for (bool random : {false, true}) {
      auto data = sample(n, random);
      auto blob = pack(data);
      EXPECT_EQ(blob[0] | blob[1] << 8 | blob[2] << 16 | blob[3] << 24, static_cast<int>(n));
      if (!random && n > 100) {
        EXPECT_LT(blob.size(), n / 4);
      }
      std::vector<uint8_t> back;
      ASSERT_TRUE(unpack(blob, &back)) << n;
      EXPECT_EQ(back, data);
    }
  }
}

TEST(PackedDef, EmptyBlockIsHeaderAndEndMarker) {
  auto blob = pack({});
  EXPECT_EQ(blob, (std::vector<uint8_t>{0, 0, 0, 0, 0x11, 0, 0}));
  std::vector<uint8_t> back{1};
  ASSERT_TRUE(unpack(blob, &back));
  EXPECT_TRUE(back.empty());
}

TEST(PackedDef, PackingNeedsWorstCaseCapacity) {
  auto data = sample(1000, true);
  int32_t need = packedDefCapacity(1000);
  // The sum is 1133; 62 equals 1000 / 16 rounded down, and 4 is the length of the size header.
  EXPECT_EQ(need, 1000 + 62 + 64 + 3 + 4);
  std::vector<uint8_t> out(static_cast<size_t>(need));
  int32_t n = 0;
  EXPECT_FALSE(packControllerDefBlob(data.data(), 1000, out.data(), need - 1, n));
  EXPECT_FALSE(packControllerDefBlob(data.data(), -1, out.data(), need, n));
  EXPECT_FALSE(packControllerDefBlob(data.data(), 1000, nullptr, need, n));
  // The vector holds only 1000 bytes, so the size limit has to be checked before the input is
  // read.
  EXPECT_FALSE(packControllerDefBlob(data.data(), kMaxUnpackedDefSize + 1, out.data(), INT32_MAX, n));
  EXPECT_EQ(packedDefCapacity(-1), -1);
  EXPECT_TRUE(packControllerDefBlob(data.data(), 1000, out.data(), need, n));
}

TEST(PackedDef, CorruptOrTruncatedBlobsAreRefused) {
  auto data = sample(5000, false);
  auto blob = pack(data);
  std::vector<uint8_t> back;
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  };
  std::vector<Case> cases;
  cases.push_back({"under 4 bytes", {0, 0, 0}});
  cases.push_back({"header only", {0, 0, 0, 0}});
  cases.push_back({"truncated", std::vector<uint8_t>(blob.begin(), blob.end() - 5)});
  auto smaller = blob;
  setSize(smaller, 4999);
  cases.push_back({"announces less than it holds", smaller});
  auto larger = blob;
  setSize(larger, 5001);
  cases.push_back({"announces more than it holds", larger});
  auto huge = blob;
  // As a signed 32-bit number this is -1, so comparing it only with the upper cap would let it
  // through.
  setSize(huge, 0xFFFFFFFFu);
  cases.push_back({"announces more than the cap", huge});
  auto cap = blob;
  setSize(cap, kMaxUnpackedDefSize + 1);
  cases.push_back({"one over the cap", cap});
  auto extra = blob;
  extra.push_back(0);
  cases.push_back({"bytes after the end marker", extra});
  auto garbage = blob;
  // Starting at index 4 keeps the size header intact. Each touched byte really changes, because 30
  // * b + 7 is odd and so never 0 modulo 256; 17, for example, becomes 22.
  for (size_t i = 4; i < garbage.size(); i += 3) garbage[i] = static_cast<uint8_t>(garbage[i] * 31 + 7);
  cases.push_back({"damaged data", garbage});
  for (const auto& c : cases) EXPECT_FALSE(unpack(c.blob, &back)) << c.what;
  uint8_t* p = nullptr;
  int32_t n = 0;
  EXPECT_FALSE(unpackControllerDefBlob(nullptr, 10, p, n));
}

TEST(PackedDef, ThreadsPackAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Each thread has its own copy of t and counts in its own element of ok, so no lock is needed.
    // The vector is read only after the joins.
    threads.emplace_back([&, t] {
      auto data = sample(20000 + static_cast<size_t>(t) * 100, t % 2 == 0);
      for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> out(static_cast<size_t>(packedDefCapacity(static_cast<int32_t>(data.size()))));
        int32_t n = 0;
        uint8_t* back = nullptr;
        int32_t m = 0;
        if (packControllerDefBlob(data.data(), static_cast<int32_t>(data.size()), out.data(),
                                  static_cast<int32_t>(out.size()), n) &&
            unpackControllerDefBlob(out.data(), n, back, m) && std::vector<uint8_t>(back, back + m) == data)
          ++ok[static_cast<size_t>(t)];
        delete[] back;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 20);
}
