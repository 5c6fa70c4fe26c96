// Non-volatile lists: the exact bytes of record 2004 and what the reader
// makes of short, foreign and broken records.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/nvlist.h"
#include "runtime/tests/qvcmd_codes.h"
#include "testing/fakes/fakeclock.h"

namespace {

// 2017-03-05 14:30:05 UTC.
constexpr uint64_t kAfternoon = 131331978050000000ULL;

// Save hands over ownership of the buffer and gives its length separately; the bytes are copied
// into a vector so tests can compare and alter them.
std::vector<uint8_t> saved(NonVolatileWriter& w) {
  int32_t length = 0;
  std::unique_ptr<uint8_t[]> bytes = w.Save(length);
  return std::vector<uint8_t>(bytes.get(), bytes.get() + length);
}

// Overwrites four bytes in place, low byte first: 2005 (0x7D5) becomes D5 07 00 00. The vector
// must already reach to at + 4.
void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The reader is told the exact size of the vector, so a vector cut short stands for a record cut
// short.
std::unique_ptr<NonVolatileReader> read(const std::vector<uint8_t>& b) {
  return std::unique_ptr<NonVolatileReader>(CreateNonVolatileReader(b.data(), static_cast<int32_t>(b.size())));
}

TEST(NVListTest, EmptyWriterSavesTitleAndCount) {
  FakeClock clock(kAfternoon);
  std::unique_ptr<NonVolatileWriter> w(CreateNonVolatileWriter());
  const std::vector<uint8_t> b = saved(*w);
  // A header of 12 bytes, then a title field of 64 and a count of 4.
  ASSERT_EQ(b.size(), 12u + 68u);
  EXPECT_EQ(le32(b, 0), 2004u);
  EXPECT_EQ(le32(b, 4), 100u);
  // The length in the header counts what follows it, so the 12 header bytes are not included.
  EXPECT_EQ(le32(b, 8), 68u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[12])), "5-Mar-17 02:30:05 PM");
  // The title has 20 characters and its NUL is the 21st byte; the rest of the field must be zero
  // and not left-over memory.
  for (size_t i = 12 + 21; i < 12 + 64; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(le32(b, 12 + 64), 0u);
}

TEST(NVListTest, EntriesAreNameAndFloat) {
  FakeClock clock(kAfternoon);
  std::unique_ptr<NonVolatileWriter> w(CreateNonVolatileWriter());
  // Add returns the number of entries held after it.
  EXPECT_EQ(w->Add("SP", 21.5f), 1);
  // Longer than the 64-byte name field: 63 characters are kept, and the last byte is the NUL.
  const std::string seventy(70, 'n');
  EXPECT_EQ(w->Add(seventy.c_str(), -1.0f), 2);
  const std::vector<uint8_t> b = saved(*w);
  // An entry is 64 bytes of name and 4 of float, so the entries start at 80 and 148.
  ASSERT_EQ(b.size(), 12u + 68u + 2u * 68u);
  EXPECT_EQ(le32(b, 12 + 64), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[80])), "SP");
  EXPECT_EQ(le32(b, 80 + 64), 0x41AC0000u);  // 21.5
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[148])), std::string(63, 'n'));
  EXPECT_EQ(le32(b, 148 + 64), 0xBF800000u);  // -1

  auto r = read(b);
  EXPECT_EQ(std::string(r->GetTitle()), "5-Mar-17 02:30:05 PM");
  ASSERT_EQ(r->GetCount(), 2);
  EXPECT_EQ(std::string(r->GetEntry(1)->name), std::string(63, 'n'));
  EXPECT_EQ(r->GetValue(0), 21.5f);
  // An index past the end gives 0 for a value and null for an entry.
  EXPECT_EQ(r->GetValue(2), 0.0f);
  EXPECT_EQ(r->GetEntry(-1), nullptr);
  EXPECT_EQ(r->GetEntry(2), nullptr);
}

TEST(NVListTest, ShortAndForeignRecords) {
  FakeClock clock(kAfternoon);
  std::unique_ptr<NonVolatileWriter> w(CreateNonVolatileWriter());
  w->Add("A", 1.0f);
  w->Add("B", 2.0f);
  const std::vector<uint8_t> two = saved(*w);

  std::vector<uint8_t> three = two;  // count 3, two entries held
  // Three entries would need 12 + 68 + 204 = 284 bytes, but the record has 216.
  putLe32(three, 12 + 64, 3);
  auto r = read(three);
  ASSERT_EQ(r->GetCount(), 3);
  // The count is believed, but no entry is: the two that are present come out blank too.
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(r->GetEntry(i)->name, "") << i;
    EXPECT_EQ(r->GetValue(i), 0.0f) << i;
  }
  EXPECT_EQ(std::string(r->GetTitle()), "5-Mar-17 02:30:05 PM");

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> negative = two, huge = two, foreign = two;
  // As a signed count this is -1.
  putLe32(negative, 12 + 64, 0xFFFFFFFFu);
  // This many entries of 68 bytes is a size that does not fit in 32 bits. Unlike the count of 3
  // above, it leaves the list empty.
  putLe32(huge, 12 + 64, 0x7FFFFFFFu);
  putLe32(foreign, 0, 2005);
  // The 7 bytes of the cut header end inside its second word.
  const Case empties[] = {{"negative count", negative}, {"huge count", huge}, {"foreign tag", foreign},
                          {"no bytes", {}}, {"cut header", std::vector<uint8_t>(two.begin(), two.begin() + 7)}};
  for (const Case& c : empties) {
    auto e = read(c.bytes);
    EXPECT_EQ(e->GetCount(), 0) << c.what;
    EXPECT_EQ(e->GetEntry(0), nullptr) << c.what;
  }
  // With no record at all the title is an empty string and not null.
  std::unique_ptr<NonVolatileReader> none(CreateNonVolatileReader(nullptr, 0));
  EXPECT_STREQ(none->GetTitle(), "");
}

TEST(NVListTest, UnterminatedTextsAreCut) {
  FakeClock clock(kAfternoon);
  std::unique_ptr<NonVolatileWriter> w(CreateNonVolatileWriter());
  w->Add("A", 1.0f);
  std::vector<uint8_t> b = saved(*w);
  // Fills the title field without a NUL. The count behind it, at 76, is not touched, and neither
  // is the float at 144 by the next line.
  std::memset(&b[12], 'T', 64);
  std::memset(&b[80], 'N', 64);
  auto r = read(b);
  EXPECT_EQ(std::string(r->GetTitle()), std::string(63, 'T'));
  EXPECT_EQ(std::string(r->GetEntry(0)->name), std::string(63, 'N'));
  EXPECT_EQ(r->GetValue(0), 1.0f);
}

// The seeds of the list fuzz target are what the writer writes;
// QV_REWRITE_CORPUS=1 writes them again.
TEST(NVListTest, SeedsAreWhatTheWriterWrites) {
  FakeClock clock(kAfternoon);
  std::unique_ptr<NonVolatileWriter> empty(CreateNonVolatileWriter());
  std::unique_ptr<NonVolatileWriter> some(CreateNonVolatileWriter());
  some->Add("SP", 21.5f);
  some->Add("RUN", 1.0f);
  some->Add(std::string(70, 'x').c_str(), -3.25f);
  const std::pair<const char*, std::vector<uint8_t>> seeds[] = {{"empty", saved(*empty)}, {"three", saved(*some)}};
  const char* rewrite = std::getenv("QV_REWRITE_CORPUS");
  // On a rewrite run the file is written first and then read back, so the comparison below also
  // checks the writing. Binary mode keeps the bytes free of line-end changes.
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(QV_SOURCE_DIR) + "/fuzz/corpus/nv_list/" + name;
    if (rewrite != nullptr && std::string(rewrite) == "1") {
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                     static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    // A seed file that cannot be opened gives an empty vector, which fails the comparison under
    // the seed's name.
    const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seed, bytes) << name;
  }
}

}  // namespace
