// The text listing of a compiled image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/tests/prog_helpers.h"

namespace {

std::string listing(qvHwProg& image) {
  // The listing is written to a FILE, so it goes through a temporary one that is rewound and read
  // back as text.
  FILE* f = std::tmpfile();
  if (f == nullptr) return "";
  image.dump(f);
  std::string text;
  std::rewind(f);
  // c stays an int so that EOF differs from a 0xFF byte.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

// Each byte becomes two digits and a space, so the closing bracket of a listing row can follow the
// result directly. The buffer holds these three characters and the terminator.
std::string hexOf(const uint8_t* p, int32_t n) {
  std::string s;
  char b[4];
  for (int32_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X ", p[i]);
    s += b;
  }
  return s;
}

TEST(ProgramListing, SmallProgram) {
  auto d = newDevice(3, "Dev1");
  addTo(*d, new AIFncBlkDef("Temp", 0), 1);
  addTo(*d, new DVFncBlkDef("Mode"));
  // Byte 7 in the project name is not printable: the text column shows it as ~, like the zero
  // padding, while the hex column keeps 07.
  ImagePtr image = compile(*d, 14, "P\x07");
  ASSERT_TRUE(image);
  uint8_t stamp[16];
  // The program ID row shows bytes 8 to 15 of the stamp, so the expected text takes them from the
  // device.
  d->getStamp(stamp);
  const std::string expected =
      "Program V3\n"
      "E000(57345) [ 00 00 ] Program stamp\n"
      "E018(57369) [ " + hexOf(stamp + 8, 8) + "] Program ID\n"
      "E020(57377) [ 50 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ] Project Name:P~~~~~~~~~~~~~~~ \n"
      "E030(57393) [ 44 65 76 31 00 00 00 00 00 00 00 00 00 00 00 00 ] Dev Name:Dev1~~~~~~~~~~~~ \n"
      "E040(57409) [ 34 2E 35 30 00 00 00 00 ] Software Version:4.50~~~~ \n"
      "E048(57417) [ 02 ] Number of blocks:2\n"
      "E049(57418) [ 04 ] Number of digital data bytes:4\n"
      "E04A(57419) [ 01 ] Number of analog data words:1\n"
      "\nblk info table & defs\n"
      "                                    fmt,type,dix,nvix,mbaddr,coffset,name,type\n"
      "E055(57430) [ 00 01 00 00 00 00 00 FF FF ] 00,1,00,65535,0000,0000 (Temp):AI\n"
      "E05E(57439) [ 80 06 00 FF FF 0C 00 00 00 ] 80,6,00,00,65535,0012 (Mode):DV\n"
      "\nInput Def table\n"
      "port, blk\n"
      "3, 0\n"
      "\n";
  // A row address is E000 plus the image offset, and its decimal form is one higher: offset 24
  // gives E018 and 57369. Register 1 of Temp is listed as 0, and Mode, without a register, as
  // 65535.
  EXPECT_EQ(listing(*image), expected);
}

TEST(ProgramListing, BlockCountReadAsSignedByte) {
  auto d = newDevice(3, "Dev1");
  addTo(*d, new DVFncBlkDef("Mode"));
  ImagePtr image = compile(*d);
  ASSERT_TRUE(image);
  // Overwrites the block count, byte 48 of the record at offset 24. As a signed byte 200 is 200 -
  // 256 = -56, so the loop over the block rows does not run.
  const_cast<uint8_t*>(image->data())[24 + 48] = 200;
  const std::string text = listing(*image);
  EXPECT_NE(text.find("] Number of blocks:-56\n"), std::string::npos);
  EXPECT_NE(text.find("name,type\n\nInput Def table\n"), std::string::npos);  // no block rows
}

TEST(ProgramListing, TheBaseListsNothing) {
  // Leaves dump as inherited, so the empty listing comes from the base class itself.
  struct Quiet : qvHwProg {
    const uint8_t* data() override { return nullptr; }
    int32_t size() override { return 0; }
    int32_t deviceType() override { return 0; }
    int32_t formatNumber() override { return 0; }
    uint64_t getStamp() override { return 0; }
    const char* password() override { return ""; }
    int32_t analogCount() override { return 0; }
    int32_t digitalCount() override { return 0; }
    int32_t workBytes() override { return 0; }
    int32_t getUsage(float*) override { return 0; }
    void setPasswordChars(const char*) override {}
    bool displayPointAt(int32_t, int32_t&, int32_t&, bool&) override { return false; }
  } quiet;
  EXPECT_EQ(listing(quiet), "");
}

}  // namespace
