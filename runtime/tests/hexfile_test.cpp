// The Intel HEX reader: files written line by line (and by objcopy and
// gpasm), the image and pages they give, the spaces beside the program it
// passes over, the texts of bad and hostile files, the refusals by boot
// loader, and record 5001.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "runtime/devisp.h"
#include "runtime/hexfile.h"
#include "runtime/tests/qvcmd_codes.h"
#include "testing/gpasmhex.h"
#include "testing/hextext.h"
#include "testing/hostilehex.h"
#include "testing/tempfolder.h"

namespace {

// One Intel HEX line: ':' count address type data checksum, line feed.
std::string hexLine(int type, int address, const std::vector<uint8_t>& data) {
  return intelHexRecord(type, static_cast<unsigned>(address), data);
}

std::string extended(int upper) {
  return hexLine(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}
const std::string kEof = ":00000001FF\n";

std::vector<uint8_t> counting(int n, int from = 0) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(from + i));
  return v;
}

class HexFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<HexFileReader> load(const std::string& text) {
    folder_.write("fw.hex", text);
    return std::unique_ptr<HexFileReader>(CreateHexFileReader(folder_.file("fw.hex").c_str()));
  }
  static std::string text(HexFileReader& r) {
    const char* t = nullptr;
    r.IsLoaded(&t);
    return t;
  }
  static bool allFF(HexFileReader& r, int first, int last) {
    for (int p = first; p <= last; ++p) {
      const uint8_t* page = r.GetPage(p);
      for (int i = 0; i < kHexPageSize; ++i) {
        if (page[i] != 0xFF) return false;
      }
    }
    return true;
  }
  TempFolder folder_;
};

TEST_F(HexFileTest, ExtendedAddressFillsTheTopOfTheImage) {
  auto r = load(extended(1) + hexLine(0, 0xFFF0, counting(16, 0x30)) + kEof);
  ASSERT_TRUE(r->IsLoaded(nullptr));
  EXPECT_EQ(text(*r), "");
  EXPECT_EQ(r->GetPageCount(), 1024);
  const uint8_t* last = r->GetPage(1023);
  for (int i = 0; i < 0x70; ++i) ASSERT_EQ(last[i], 0xFF) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(last[0x70 + i], 0x30 + i) << i;
  EXPECT_EQ(r->GetPageAddress(1023), 0x1FF80);
  EXPECT_EQ(r->GetPageSize(1023), 128);
  EXPECT_EQ(r->GetPage(1024), nullptr);
}

// Data past the image were built for another memory map: the file is
// refused at their line, not flashed without them.
TEST_F(HexFileTest, DataPastTheImageAreRefused) {
  auto r = load(hexLine(0, 0x0000, {1, 2}) + extended(1) + hexLine(0, 0xFFF1, counting(16)) + kEof);
  EXPECT_FALSE(r->IsLoaded(nullptr));
  EXPECT_EQ(text(*r), "Hex file line 3 holds program data beyond the device's 128 KB");
}

// The hostile set: what the reader refuses with its text, any boot loader
// refuses with the same; of what it takes, the two that reach past 64 KB
// only a register boot loader (its page addresses are 16-bit byte
// addresses) refuses, and the gpasm program none.
TEST_F(HexFileTest, TheHostileSet) {
  for (const HostileHexFile& f : hostileHexFiles()) {
    auto r = load(f.text);
    EXPECT_EQ(r->IsLoaded(nullptr), f.reader.empty()) << f.what;
    EXPECT_EQ(text(*r), f.reader) << f.what;
    for (int32_t mode : {kIspPlainRegisterMode, kIspRegisterMode})
      EXPECT_EQ(hexFlashRefusal(*r, mode), f.registerLoader) << f.what << " " << mode;
    EXPECT_EQ(hexFlashRefusal(*r, kIspCommandMode), f.reader) << f.what;
    EXPECT_EQ(hexFlashRefusal(*r, 7).empty(), false) << f.what;  // no variant that names pages
    if (!f.reader.empty()) continue;
    for (size_t i = 0; i < f.data.size(); ++i) {
      const uint32_t at = f.lands + static_cast<uint32_t>(i);
      ASSERT_EQ(r->GetPage(static_cast<int32_t>(at / 128))[at % 128], f.data[i]) << f.what << " " << at;
    }
  }
}

// Records at 0x200000 and above (a PIC18 part's ID locations, configuration
// words and EEPROM data, and anything higher) are passed over without a
// word and leave the image as the program made it; program data below
// 0x200000 that reach past the image are refused at their line, even when
// they run on into those spaces.
TEST_F(HexFileTest, SpacesBesideTheProgramArePassedOver) {
  const std::string program = hexLine(0, 0x0200, counting(16, 0x40));
  const struct {
    const char* what;
    std::string file;
    const char* text;
  } cases[] = {
      {"ID locations", extended(0x20) + hexLine(0, 0, counting(8)), ""},
      {"configuration words", extended(0x30) + hexLine(0, 1, counting(14)), ""},
      {"EEPROM data", extended(0xF0) + hexLine(0, 0, counting(64)), ""},
      {"the top of the address space", extended(0xFFFF) + hexLine(0, 0xFFC0, counting(64)), ""},
      {"the last byte below them", extended(0x1F) + hexLine(0, 0xFFFF, {1}),
       "Hex file line 3 holds program data beyond the device's 128 KB"},
      {"a record running into them", extended(0x1F) + hexLine(0, 0xFFF8, counting(16)),
       "Hex file line 3 holds program data beyond the device's 128 KB"},
  };
  for (const auto& c : cases) {
    auto r = load(program + c.file + kEof);
    EXPECT_EQ(text(*r), c.text) << c.what;
    if (*c.text != '\0') continue;
    ASSERT_TRUE(r->IsLoaded(nullptr)) << c.what;
    EXPECT_EQ(r->GetPageCount(), 5) << c.what;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r->GetPage(4)[i], 0x40 + i) << c.what;
    EXPECT_TRUE(allFF(*r, 0, 3)) << c.what;
    EXPECT_TRUE(std::all_of(r->GetPage(4) + 16, r->GetPage(4) + kHexPageSize, [](uint8_t b) { return b == 0xFF; }))
        << c.what;
  }
}

// gpasm's file of a PIC18F8722 program: the program's flash and nothing
// else; the file of its configuration, ID and EEPROM lines alone holds
// nothing for the device.
TEST_F(HexFileTest, AGpasmFileGivesItsProgramAlone) {
  if (!haveGpasm()) GTEST_SKIP() << "gpasm (gputils) is not installed";
  const std::string program = gpasmHex(folder_.path(), "fw", kPic18Program);
  ASSERT_FALSE(program.empty());
  std::unique_ptr<HexFileReader> r(CreateHexFileReader(program.c_str()));
  ASSERT_TRUE(r->IsLoaded(nullptr)) << text(*r);
  const std::vector<uint8_t> flash = pic18ProgramFlash();
  EXPECT_EQ(r->GetPageCount(), 0x800 / 128 + 1);
  for (int p = 0; p < kHexImageSize / kHexPageSize; ++p) {
    ASSERT_EQ(std::vector<uint8_t>(r->GetPage(p), r->GetPage(p) + kHexPageSize),
              std::vector<uint8_t>(flash.begin() + p * 128, flash.begin() + p * 128 + 128))
        << p;
  }
  const std::string beside = gpasmHex(folder_.path(), "config", kPic18ConfigOnly);
  ASSERT_FALSE(beside.empty());
  std::unique_ptr<HexFileReader> none(CreateHexFileReader(beside.c_str()));
  EXPECT_FALSE(none->IsLoaded(nullptr));
  EXPECT_EQ(text(*none), "Hex file holds no program data for the device");
}

// A segment record's value times 16 is the base of the offsets after it,
// until the next address record; an offset does not run past its segment.
TEST_F(HexFileTest, SegmentRecordsSetTheBase) {
  // The linear base after them runs on past an offset of 0xFFFF.
  auto r = load(hexLine(2, 0, {0x10, 0x00}) + hexLine(0, 0x0010, {1, 2}) + hexLine(2, 0, {0x00, 0x12}) +
                hexLine(0, 0x0002, {3}) + extended(0) + hexLine(0, 0xFFFF, {4, 5}) + kEof);
  ASSERT_TRUE(r->IsLoaded(nullptr)) << text(*r);
  const struct {
    int32_t address;
    uint8_t value;
  } bytes[] = {{0x10010, 1}, {0x10011, 2}, {0x122, 3}, {0xFFFF, 4}, {0x10000, 5}};
  for (const auto& b : bytes) EXPECT_EQ(r->GetPage(b.address / 128)[b.address % 128], b.value) << b.address;
  EXPECT_EQ(r->GetPageCount(), 0x10011 / 128 + 1);
  auto wraps = load(hexLine(2, 0, {0x10, 0x00}) + hexLine(0, 0xFFFF, {1, 2}) + kEof);
  EXPECT_EQ(text(*wraps), "Hex file is corrupt, line 2 runs past the end of its segment");
}

TEST_F(HexFileTest, BadFilesNameTheirLine) {
  struct Case {
    const char* what;
    std::string file;
    const char* text;
  };
  std::string six;
  for (int i = 0; i < 6; ++i) six += hexLine(0, i * 16, counting(16));
  std::string badSum = hexLine(0, 0x60, counting(16));
  badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
  const Case cases[] = {
      {"checksum on line 7", six + badSum + kEof, "Hex file is corrupt, can't interpret line 7"},
      {"a letter behind the end-of-file record", six + kEof + "x\n", "Hex file is corrupt, can't interpret line 8"},
      {"no colon", "00000001FF\n", "Hex file is corrupt, can't interpret line 1"},
      {"count too small", ":0200000001FD\n", "Hex file is corrupt, can't interpret line 1"},
      {"type 6", ":00000006FA\n", "Hex file is corrupt, can't interpret line 1"},
      {"trailing garbage", ":00000001FF00\n", "Hex file is corrupt, can't interpret line 1"},
      {"short line", ":000001FF\n", "Hex file is corrupt, can't interpret line 1"},
  };
  for (const Case& c : cases) {
    auto r = load(c.file);
    EXPECT_FALSE(r->IsLoaded(nullptr)) << c.what;
    EXPECT_EQ(text(*r), c.text) << c.what;
  }
}

// Every refusal with its text: "corrupt" for a file that is not whole or
// not made of records (naming the line), other words for a sound file that
// is not for this device; and what a boot loader that names its pages in
// 16 bits of byte address (64 KB) says of an image above it.
TEST_F(HexFileTest, EachRefusalSaysWhatIsWrong) {
  const std::string data = hexLine(0, 0x0100, counting(16));
  std::string badSum = hexLine(0, 0x0110, counting(16));
  badSum[badSum.size() - 2] ^= 1;
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string file;
    const char* text;
  } cases[] = {
      {"a line of letters", data + "no record\n" + kEof, "Hex file is corrupt, can't interpret line 2"},
      {"a wrong checksum", data + badSum + kEof, "Hex file is corrupt, can't interpret line 2"},
      {"a letter after a blank line", data + "\n \t\r\nx\n" + kEof, "Hex file is corrupt, can't interpret line 4"},
      {"a record behind blanks", data + "  " + kEof, "Hex file is corrupt, can't interpret line 2"},
      {"a NUL byte", data + std::string(1, '\0') + "\n" + kEof, "Hex file is corrupt, can't interpret line 2"},
      {"a Ctrl-Z before the end-of-file record", data + "\x1A\n" + kEof,
       "Hex file is corrupt, can't interpret line 2"},
      {"a record behind a Ctrl-Z", data + kEof + "\x1A\n\n" + data, "Hex file is corrupt, can't interpret line 3"},
      {"a Ctrl-Z with a letter", data + kEof + "\x1A" "x\n", "Hex file is corrupt, can't interpret line 3"},
      {"a byte-order mark on line 2", data + bom + kEof, "Hex file is corrupt, can't interpret line 2"},
      {"two byte-order marks", bom + bom + data + kEof, "Hex file is corrupt, can't interpret line 1"},
      {"no end-of-file record", data + "\n", "Hex file is corrupt, the end-of-file record is missing"},
      {"a record behind the end-of-file record", data + kEof + data,
       "Hex file is corrupt, line 3 follows the end-of-file record"},
      {"an address record of 1 byte", data + hexLine(4, 0, {1}) + kEof,
       "Hex file is corrupt, line 2 is an address record whose length is not 2"},
      {"a segment overrun", hexLine(2, 0, {0x10, 0x00}) + hexLine(0, 0xFFF8, counting(16)) + kEof,
       "Hex file is corrupt, line 2 runs past the end of its segment"},
      {"program data beyond 128 KB", data + extended(2) + hexLine(0, 0, counting(16)) + kEof,
       "Hex file line 3 holds program data beyond the device's 128 KB"},
      {"only configuration, ID and EEPROM data",
       extended(0x20) + hexLine(0, 0, counting(8)) + extended(0x30) + hexLine(0, 0, counting(14)) + extended(0xF0) +
           hexLine(0, 0, counting(4)) + kEof,
       "Hex file holds no program data for the device"},
      {"only the end-of-file record", kEof, "Hex file holds no program data for the device"},
  };
  for (const auto& c : cases) {
    auto r = load(c.file);
    EXPECT_FALSE(r->IsLoaded(nullptr)) << c.what;
    EXPECT_EQ(text(*r), c.text) << c.what;
    EXPECT_EQ(hexFlashRefusal(*r, kIspRegisterMode), c.text) << c.what;
  }
  auto above64k = load(data + extended(1) + hexLine(0, 0x0000, counting(16)) + kEof);
  ASSERT_TRUE(above64k->IsLoaded(nullptr)) << text(*above64k);
  for (int32_t mode : {kIspPlainRegisterMode, kIspRegisterMode})
    EXPECT_EQ(hexFlashRefusal(*above64k, mode),
              "The device's boot loader reaches only the first 64 KB and cannot reach page 512 (at 0x10000) of this "
              "HEX file")
        << mode;
  EXPECT_EQ(hexFlashRefusal(*above64k, kIspCommandMode), "");
  EXPECT_EQ(hexFlashRefusal(*above64k, 7), "Unknown ISP interface variant 7");
}

// What editors and older tools add around the records - a blank line, a
// line of blanks, a Ctrl-Z at the end, a byte-order mark at the start -
// holds nothing: the file gives the image it gives without them.
TEST_F(HexFileTest, HarmlessLinesArePassedOver) {
  std::string records;
  for (int a = 0x0F0; a < 0x1A0; a += 16) records += hexLine(0, a, counting(16, a));
  const std::string plain = extended(0) + records + kEof;
  auto expected = load(plain);
  ASSERT_TRUE(expected->IsLoaded(nullptr)) << text(*expected);
  std::string crlf;
  for (size_t at = 0, end; at < plain.size(); at = end + 1) {
    end = plain.find('\n', at);
    crlf += plain.substr(at, end - at) + "\r\n";
  }
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"a blank line", extended(0) + records + "\n" + kEof},
      {"blank lines everywhere", "\n" + extended(0) + "\n\n" + records + kEof + "\n\n"},
      {"a blank line in a file of CR LF lines", crlf.substr(0, 17) + "\r\n" + crlf.substr(17) + "\r\n"},
      {"a line of blanks", extended(0) + " \t  \r\n" + records + kEof + "   \n"},
      {"a line of blanks without its line end", plain + "  \t"},
      {"a trailing Ctrl-Z", plain + "\x1A"},
      {"a trailing Ctrl-Z behind CR LF lines", crlf + "\x1A"},
      {"a Ctrl-Z line and blanks after it", plain + "\x1A\r\n\n \n\x1A\x1A"},
      {"a leading byte-order mark", bom + plain},
      {"a leading byte-order mark on CR LF lines", bom + crlf},
      {"all four", bom + extended(0) + "\r\n" + records + "\t \n" + kEof + "\x1A"},
  };
  for (const auto& c : cases) {
    auto r = load(c.file);
    ASSERT_TRUE(r->IsLoaded(nullptr)) << c.what << ": " << text(*r);
    EXPECT_EQ(text(*r), "") << c.what;
    ASSERT_EQ(r->GetPageCount(), expected->GetPageCount()) << c.what;
    for (int p = 0; p < r->GetPageCount(); ++p)
      EXPECT_TRUE(std::equal(r->GetPage(p), r->GetPage(p) + kHexPageSize, expected->GetPage(p))) << c.what << " " << p;
  }
}

TEST_F(HexFileTest, WhatIsStoredBeforeAFailureStays) {
  std::string bad = hexLine(0, 0x100, {9});
  bad[1] = 'Z';
  auto r = load(hexLine(0, 0x10, {7, 8}) + bad);
  EXPECT_FALSE(r->IsLoaded(nullptr));
  EXPECT_EQ(r->GetPage(0)[0x10], 7);
}

// A file with no data record for the image would leave a device erased.
TEST_F(HexFileTest, FilesWithoutDataAreRefused) {
  const std::string files[] = {kEof, ":00000001FF", ":00000001FF\r\n", hexLine(0, 0x100, {}) + kEof,
                               ":020000021000EC\n:0400000300001000E9\n:04000005000000CD2A\n" + kEof};
  for (const std::string& f : files) {
    auto r = load(f);
    EXPECT_FALSE(r->IsLoaded(nullptr)) << f;
    EXPECT_EQ(text(*r), "Hex file holds no program data for the device") << f;
  }
}

// An address record holds its two bytes; another length would take its
// value from whatever follows.
TEST_F(HexFileTest, AddressRecordsOfAnotherLengthAreRefused) {
  for (int type : {2, 4}) {
    for (const std::vector<uint8_t>& value : {std::vector<uint8_t>{}, {1}, {0, 1, 2}}) {
      auto r = load(hexLine(0, 0, {1}) + hexLine(type, 0, value) + hexLine(0, 0, {2}) + kEof);
      EXPECT_EQ(text(*r), "Hex file is corrupt, line 2 is an address record whose length is not 2")
          << type << " " << value.size();
    }
  }
}

// A file is used only whole: a cut one (at any line or inside one), an
// empty one, one without its end-of-file record or with records behind it
// is refused with the line or the reason, never flashed in part.
TEST_F(HexFileTest, CutAndDamagedFilesAreRefused) {
  std::string body;
  for (int a = 0; a < 0x200; a += 16) body += hexLine(0, a, counting(16, a));
  const std::string whole = extended(0) + body + kEof;
  ASSERT_TRUE(load(whole)->IsLoaded(nullptr));
  const char* missing = "Hex file is corrupt, the end-of-file record is missing";
  struct Case {
    std::string what;
    std::string file;
    std::string text;
  };
  std::vector<Case> cases = {
      {"empty", "", missing},
      {"no end-of-file record", extended(0) + body, missing},
      {"early end-of-file record", extended(0) + kEof + body + kEof,
       "Hex file is corrupt, line 3 follows the end-of-file record"},
      {"second end-of-file record", whole + kEof, "Hex file is corrupt, line 35 follows the end-of-file record"},
      {"end-of-file record cut", whole.substr(0, whole.size() - 4), "Hex file is corrupt, can't interpret line 34"},
  };
  // Cut behind each line but the last, and in the middle of each line.
  size_t start = 0;
  for (int line = 1; start < whole.size(); ++line) {
    const size_t end = whole.find('\n', start) + 1;
    if (end < whole.size()) cases.push_back({"cut after line " + std::to_string(line), whole.substr(0, end), missing});
    char text[64];
    std::snprintf(text, sizeof text, "Hex file is corrupt, can't interpret line %d", line);
    cases.push_back({"cut inside line " + std::to_string(line), whole.substr(0, (start + end) / 2), text});
    start = end;
  }
  std::string badSum = whole;
  badSum[whole.find('\n', whole.find('\n') + 1) - 1] ^= 1;  // the last digit of line 2's checksum
  cases.push_back({"checksum of line 2", badSum, "Hex file is corrupt, can't interpret line 2"});
  for (const Case& c : cases) {
    auto r = load(c.file);
    EXPECT_FALSE(r->IsLoaded(nullptr)) << c.what;
    EXPECT_EQ(text(*r), c.text) << c.what;
    EXPECT_EQ(hexFlashRefusal(*r, kIspCommandMode), c.text) << c.what;
  }
}

TEST_F(HexFileTest, LateDataLeaveTheFirstPagesErased) {
  std::string f;
  for (int a = 0x8000; a < 0x8080; a += 16) f += hexLine(0, a, counting(16, a));
  auto r = load(f + kEof);
  ASSERT_TRUE(r->IsLoaded(nullptr));
  EXPECT_EQ(r->GetPageCount(), 257);
  EXPECT_TRUE(allFF(*r, 0, 255));
  EXPECT_EQ(r->GetPage(256)[0x11], 0x11);
}

TEST_F(HexFileTest, LongLinesAreReadInPieces) {
  // A record of 122 data bytes is exactly 255 characters: its line feed is
  // a piece of its own, line 2, a blank line that is passed over.
  const std::string record = hexLine(0, 0, counting(122));
  ASSERT_EQ(record.size(), 256u);
  auto r = load(record + "x\n");
  EXPECT_EQ(text(*r), "Hex file is corrupt, can't interpret line 3");
  auto whole = load(record + kEof);
  ASSERT_TRUE(whole->IsLoaded(nullptr)) << text(*whole);
  EXPECT_EQ(whole->GetPage(0)[121], 121);
  auto last = load(record.substr(0, 255) + kEof);
  EXPECT_TRUE(last->IsLoaded(nullptr));
  EXPECT_EQ(last->GetPage(0)[121], 121);
  // One more data byte: the first piece holds no whole record.
  auto longer = load(kEof + hexLine(0, 0, counting(123)));
  EXPECT_EQ(text(*longer), "Hex file is corrupt, can't interpret line 2");
}

TEST_F(HexFileTest, NamesThatLoadNothing) {
  for (const char* blank : {"", " ,\t\r\n"}) {
    std::unique_ptr<HexFileReader> r(CreateHexFileReader(blank));
    EXPECT_FALSE(r->IsLoaded(nullptr));
    EXPECT_EQ(text(*r), "Hex filename is blank, please enter a valid hex file");
  }
  const std::string missing = folder_.file("none.hex");
  std::unique_ptr<HexFileReader> r(CreateHexFileReader(missing.c_str()));
  EXPECT_FALSE(r->IsLoaded(nullptr));
  EXPECT_EQ(text(*r), "File(" + missing + ") doesn't exists");
  EXPECT_EQ(std::string(r->GetFileName()), missing);
}

// objcopy writes a segment record (02) at each 64 KB below 1 MB.
TEST_F(HexFileTest, ObjcopyImages) {
  for (int size : {0x4000, 0x18000}) {
    std::vector<uint8_t> bin;
    for (int i = 0; i < size; ++i) bin.push_back(static_cast<uint8_t>((i * 7) ^ (i >> 8) ^ (i >> 16)));
    folder_.write("fw.bin", std::string(bin.begin(), bin.end()));
    const std::string cmd = "objcopy -I binary -O ihex " + folder_.file("fw.bin") + " " + folder_.file("fw.hex") +
                            " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "objcopy is not installed";
    std::unique_ptr<HexFileReader> r(CreateHexFileReader(folder_.file("fw.hex").c_str()));
    ASSERT_TRUE(r->IsLoaded(nullptr)) << text(*r);
    ASSERT_EQ(r->GetPageCount(), size / 128);
    for (int p = 0; p < size / 128; ++p) {
      ASSERT_EQ(std::vector<uint8_t>(r->GetPage(p), r->GetPage(p) + 128),
                std::vector<uint8_t>(bin.begin() + p * 128, bin.begin() + p * 128 + 128))
          << size << " " << p;
    }
  }
}

// A flashing blob: one record of any tag whose body begins with record 5001.
std::vector<uint8_t> flashingBlob(HexFileReader& r, int32_t tag = 77) {
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter w(stream.get(), tag, 1);
    r.Save(w);
  }
  const uint8_t* data = stream->Data();
  return std::vector<uint8_t>(data, data + static_cast<Blob*>(stream.get())->Size());
}

std::unique_ptr<HexFileReader> fromBlob(std::vector<uint8_t> bytes) {
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR outer(&blob);
  return std::unique_ptr<HexFileReader>(CreateHexFileReaderFromStream(outer));
}

TEST_F(HexFileTest, Record5001RoundTrips) {
  auto r = load(hexLine(0, 0x1234, counting(16)) + kEof);
  const std::vector<uint8_t> blob = flashingBlob(*r);
  // Outer header, then the child's header and body field by field.
  ASSERT_EQ(blob.size(), 12u + 12u + 131072u + 256u + 1u + 4u + 4u + 256u);
  EXPECT_EQ(le32(blob, 12), 5001u);
  EXPECT_EQ(le32(blob, 16), 100u);
  EXPECT_EQ(le32(blob, 20), 131072u + 256u + 1u + 4u + 4u + 256u);
  const size_t body = 24;
  EXPECT_EQ(blob[body + 0x1234], 0);
  EXPECT_EQ(blob[body + 0x1233], 0xFF);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&blob[body + 131072])), folder_.file("fw.hex"));
  EXPECT_EQ(blob[body + 131072 + 256], 1);
  EXPECT_EQ(le32(blob, body + 131072 + 257), 0x1243u);  // highest
  EXPECT_EQ(le32(blob, body + 131072 + 261), 0x1234u);  // lowest
  EXPECT_EQ(blob[body + 131072 + 265], 0);              // empty error text

  auto back = fromBlob(blob);
  ASSERT_TRUE(back->IsLoaded(nullptr));
  EXPECT_EQ(back->GetPageCount(), r->GetPageCount());
  EXPECT_EQ(std::string(back->GetFileName()), folder_.file("fw.hex"));
  for (int p = 0; p < 1024; ++p) {
    ASSERT_EQ(std::vector<uint8_t>(back->GetPage(p), back->GetPage(p) + 128),
              std::vector<uint8_t>(r->GetPage(p), r->GetPage(p) + 128));
  }
  auto failed = load("garbage line here\n");
  auto failedBack = fromBlob(flashingBlob(*failed, 5001));
  EXPECT_FALSE(failedBack->IsLoaded(nullptr));
  EXPECT_EQ(text(*failedBack), "Hex file is corrupt, can't interpret line 1");
}

TEST_F(HexFileTest, BrokenRecordsGiveReadersThatAreNotLoaded) {
  auto r = load(hexLine(0, 0, {1}) + kEof);
  std::vector<uint8_t> blob = flashingBlob(*r);
  // A highest address outside the image would serve pages beyond it.
  std::vector<uint8_t> far = blob;
  far[24 + 131072 + 257 + 3] = 0x7F;
  auto farBack = fromBlob(far);
  EXPECT_FALSE(farBack->IsLoaded(nullptr));
  EXPECT_EQ(farBack->GetPageCount(), 1);
  EXPECT_EQ(text(*farBack), "Invalid Hex File");
  // Unterminated texts are cut.
  std::vector<uint8_t> open = blob;
  for (size_t i = 0; i < 256; ++i) open[24 + 131072 + i] = 'x';
  auto openBack = fromBlob(open);
  EXPECT_EQ(std::string(openBack->GetFileName()), std::string(255, 'x'));
  // A cut record reads as a reader that was never loaded.
  std::vector<uint8_t> cut(blob.begin(), blob.begin() + 24 + 1000);
  cut[20] = 1000 & 0xFF;
  cut[21] = 1000 >> 8;
  cut[8] = (12 + 1000) & 0xFF;
  cut[9] = (12 + 1000) >> 8;
  cut[10] = 0;
  cut[22] = 0;
  cut[23] = 0;
  auto cutBack = fromBlob(cut);
  EXPECT_FALSE(cutBack->IsLoaded(nullptr));
  EXPECT_EQ(text(*cutBack), "Invalid Hex File");
}

TEST_F(HexFileTest, FlashRefusals) {
  auto small = load(hexLine(0, 0x3FF0, counting(16)) + kEof);
  for (int32_t mode : {kIspPlainRegisterMode, kIspRegisterMode, kIspCommandMode})
    EXPECT_EQ(hexFlashRefusal(*small, mode), "") << mode;
  // The last page a register boot loader names is at 0xFF80.
  auto top64 = load(hexLine(0, 0xFFF0, counting(16)) + kEof);
  EXPECT_EQ(hexFlashRefusal(*top64, kIspPlainRegisterMode), "");
  auto whole = load(extended(1) + hexLine(0, 0xFFF0, counting(16)) + kEof);  // 1024 pages
  EXPECT_EQ(hexFlashRefusal(*whole, kIspCommandMode), "");
  EXPECT_EQ(hexFlashRefusal(*whole, kIspRegisterMode),
            "The device's boot loader reaches only the first 64 KB and cannot reach page 1023 (at 0x1FF80) of this "
            "HEX file");
  auto bad = load("x\n");
  EXPECT_EQ(hexFlashRefusal(*bad, kIspCommandMode), "Hex file is corrupt, can't interpret line 1");
  std::unique_ptr<HexFileReader> never(CreateHexFileReaderFromStream(*std::make_unique<pStreamR>()));
  EXPECT_EQ(hexFlashRefusal(*never, kIspCommandMode), "Invalid Hex File");
}

// A record that says loaded but holds no data (a file without data taken
// by an earlier reader) is nothing to flash.
TEST_F(HexFileTest, ALoadedRecordWithoutDataIsNotLoaded) {
  auto r = load(hexLine(0, 0, {1}) + kEof);
  std::vector<uint8_t> blob = flashingBlob(*r);
  const size_t lowest = 24 + 131072 + 261;
  blob[lowest] = 0;  // lowest 0x20000, highest 0: nothing written
  blob[lowest + 1] = 0;
  blob[lowest + 2] = 2;
  blob[24] = 0xFF;
  auto back = fromBlob(blob);
  EXPECT_FALSE(back->IsLoaded(nullptr));
  EXPECT_EQ(text(*back), "Hex file holds no program data for the device");
}

}  // namespace

namespace {

// The seeds of the flashing-blob fuzz target are what the reader writes;
// QV_REWRITE_CORPUS=1 writes them again.
TEST_F(HexFileTest, FlashingBlobSeedsAreWhatTheReaderWrites) {
  const std::string top = extended(1) + hexLine(0, 0xFFF0, counting(16)) + kEof;
  std::string small;
  for (int a = 0; a < 0x100; a += 16) small += hexLine(0, a, counting(16, a));
  struct Seed {
    const char* name;
    std::string file;
  };
  const Seed seeds[] = {{"loaded_top", top}, {"loaded_small", small + kEof}, {"not_loaded", small + "x\n"}};
  const char* rewrite = std::getenv("QV_REWRITE_CORPUS");
  for (const Seed& s : seeds) {
    auto r = load(s.file);
    std::vector<uint8_t> blob = flashingBlob(*r);
    // The name differs from folder to folder: the seeds hold a fixed one.
    const size_t name = 24 + 131072;
    std::fill(blob.begin() + name, blob.begin() + name + 256, 0);
    const std::string fixed = "fw.hex";
    std::copy(fixed.begin(), fixed.end(), blob.begin() + name);
    const std::string path = std::string(QV_SOURCE_DIR) + "/fuzz/corpus/hex_record/" + s.name;
    if (rewrite != nullptr && std::string(rewrite) == "1") {
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(blob.data()),
                                                                     static_cast<std::streamsize>(blob.size()));
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seed, blob) << s.name;
  }
}

// The blob both flashing forms hand to a runtime: the outer record is the
// reader's own tag and version, the rest is the test's envelope byte for
// byte, and the blob reader gives the image back.
TEST_F(HexFileTest, TheFlashBlobWriterAndItsReader) {
  auto r = load(hexLine(0, 0x0100, counting(8)) + kEof);
  const std::vector<uint8_t> blob = writeHexFlashBlob(*r);
  EXPECT_EQ(le32(blob, 0), 5001u);
  EXPECT_EQ(le32(blob, 4), 100u);
  const std::vector<uint8_t> theirs = flashingBlob(*r, 5001);
  // The test envelope writes version 1 outside; all else is the same.
  EXPECT_TRUE(std::equal(blob.begin() + 8, blob.end(), theirs.begin() + 8, theirs.end()));
  std::unique_ptr<HexFileReader> back(CreateHexFileReaderFromBlob(blob.data(), static_cast<int32_t>(blob.size())));
  ASSERT_TRUE(back->IsLoaded(nullptr));
  EXPECT_EQ(back->GetPageCount(), r->GetPageCount());
  EXPECT_TRUE(std::equal(back->GetPage(2), back->GetPage(2) + kHexPageSize, r->GetPage(2)));
  // Nothing, or a blob cut inside the image, is no image to flash.
  for (int32_t cut : {0, 24, 1000}) {
    std::unique_ptr<HexFileReader> part(CreateHexFileReaderFromBlob(cut == 0 ? nullptr : blob.data(), cut));
    EXPECT_NE(hexFlashRefusal(*part, kIspCommandMode), "") << cut;
  }
}

}  // namespace
