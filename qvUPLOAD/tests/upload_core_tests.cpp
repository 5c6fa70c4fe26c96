// The field utility's Qt-free pieces: program files, the dump and its
// entries, the logs, the settings file and the small rules of its forms.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <functional>
#include <iterator>

#include "fieldcore/exporttext.h"
#include "fieldcore/fieldops.h"
#include "model/deviceimage.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/hwprogbuf.h"
#include "qvUPLOAD/nvdump.h"
#include "qvUPLOAD/nvops.h"
#include "fieldcore/progfile.h"
#include "fieldcore/uploadlog.h"
#include "fieldcore/uploadsettings.h"
#include "qvUPLOAD/tests/upload_fixture.h"
#include "platform/systime.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/tokens.h"
#include "testing/fakes/fakeclock.h"
#include "testing/tempfolder.h"

namespace {

// One program text and the result expected for it; bytes is compared only when the status is kOk.
struct ProgFileCase {
  const char* name;
  std::string text;
  ProgFileStatus status;
  size_t bytes;
};

// Each case rewrites the same file and reads it back, so a result depends on that case's text
// alone.
TEST(ProgFile, DecodesStrictly) {
  ScratchFolder folder("qvupf");
  const std::vector<uint8_t> image = uploadfix::image(130, 12);
  const std::string exported = uploadfix::hexText(image);
  // The same bytes in lower case, the lines parted by LF, blank lines and
  // separators between them.
  std::string loose;
  // Every LF turns into an LF, a line holding only a blank, a tab and a comma, and another LF. The
  // digits of a line stay together, since a blank inside a line is an error of its own.
  for (char c : exported) {
    if (c == '\r') continue;
    loose += c == '\n' ? std::string("\n \t,\n") : std::string(1, static_cast<char>(std::tolower(c)));
  }
  // Two digits make a byte, so this text decodes to exactly one byte over the limit, while the
  // next one fills the limit exactly and must still be accepted.
  const std::string big(2 * (kQvProgramMaxBytes + 1), 'A');
  const std::string full = uploadfix::hexText(uploadfix::image(kQvProgramMaxBytes, 12));
  const ProgFileCase cases[] = {
      {"as exported", exported, ProgFileStatus::kOk, 130},
      {"lower case, blank lines between", loose, ProgFileStatus::kOk, 130},
      {"only blank lines", "\r\n  \r\n,\r\n", ProgFileStatus::kBlank, 0},
      {"empty", "", ProgFileStatus::kBlank, 0},
      {"odd digits", "010\r\n", ProgFileStatus::kBadLine, 0},
      {"not hexadecimal", "01ZZ\r\n", ProgFileStatus::kBadLine, 0},
      {"blank inside", "01 02\r\n", ProgFileStatus::kBadLine, 0},
      {"exactly the limit", full, ProgFileStatus::kOk, static_cast<size_t>(kQvProgramMaxBytes)},
      {"over the limit", big, ProgFileStatus::kTooLarge, 0},
      {"bytes that are no whole image", "0102\r\n0A0b0C\r\n", ProgFileStatus::kIncomplete, 0},
      {"a byte more than the image", exported + "00", ProgFileStatus::kIncomplete, 0},
  };
  for (const auto& c : cases) {
    const std::string path = folder.file("p.txt");
    uploadfix::writeText(path, c.text);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(readProgramFile(path.c_str(), bytes), c.status) << c.name;
    if (c.status == ProgFileStatus::kOk) {
      EXPECT_EQ(bytes.size(), c.bytes) << c.name;
    }
  }
  // The table compares only sizes, so the loosened text is read once more and its bytes are held
  // against the original image.
  std::vector<uint8_t> bytes;
  uploadfix::writeText(folder.file("p.txt"), loose);
  ASSERT_EQ(readProgramFile(folder.file("p.txt").c_str(), bytes), ProgFileStatus::kOk);
  EXPECT_EQ(bytes, image);
  EXPECT_EQ(readProgramFile(folder.file("none.txt").c_str(), bytes), ProgFileStatus::kCantOpen);
  // The flag matters only for a blank file: false names it as blank, true gives the general text
  // that the other failures here share.
  EXPECT_EQ(progFileErrorText(ProgFileStatus::kBlank, "x.txt", false), "Blank QV program file x.txt");
  EXPECT_EQ(progFileErrorText(ProgFileStatus::kBlank, "x.txt", true), "Can't read QV program file x.txt");
  EXPECT_EQ(progFileErrorText(ProgFileStatus::kBadLine, "x.txt", false), "Can't read QV program file x.txt");
  EXPECT_EQ(progFileErrorText(ProgFileStatus::kIncomplete, "x.txt", false), "Can't read QV program file x.txt");
}

// Images the compilers build for both families are whole, and so is no
// shorter run of their bytes: a file cut anywhere is refused.
TEST(ProgFile, CompiledImagesAreWholeAndNoCutOfThemIs) {
  for (int32_t type : {12, 19}) {
    CountedPtr<DeviceDef> d(newDefaultDevice(type, "AHU1", 5, 0));
    const struct {
      int32_t type;
      const char* name;
    } blocks[] = {{BT_AV, "Setpoint"}, {BT_DV, "FanCmd"}, {BT_AV, "Flow"}};
    for (const auto& b : blocks) d->addBlock(CountedPtr<FncBlkDef>(newBlockDef(b.type, b.name, 0)));
    char error[256] = {};
    std::unique_ptr<HwProgBuf> image(compileDeviceImage("plant", d.get(), 0, "pw", error));
    ASSERT_NE(image, nullptr) << type << " " << error;
    // More than 128 bytes means that the image runs into a third 64-byte page, so the cuts below
    // also fall on and around page borders.
    ASSERT_GT(image->size(), 128) << type;
    EXPECT_TRUE(progImageIsWhole(image->data(), image->size())) << type;
    // Every proper prefix is tried, from 0 bytes up to one byte short of the whole.
    for (int32_t n = 0; n < image->size(); ++n) {
      ASSERT_FALSE(progImageIsWhole(image->data(), n)) << type << " cut to " << n;
    }
    // The opposite error is a single extra byte at the end, which must be refused as well.
    std::vector<uint8_t> longer(image->data(), image->data() + image->size());
    longer.push_back(0);
    EXPECT_FALSE(progImageIsWhole(longer.data(), static_cast<int32_t>(longer.size()))) << type;
  }
}

// Ties the exporting writer to the strict reader: what writeProgramText puts out must decode to
// the same 130 bytes, so a change to either side's line format shows up here.
TEST(ProgFile, ReadsWhatTheWorkbenchExports) {
  ScratchFolder folder("qvupx");
  const std::vector<uint8_t> image = uploadfix::image(130, 12);
  const std::string path = folder.file("dev_PROG.txt");
  char error[512] = {};
  ASSERT_TRUE(writeProgramText(path.c_str(), image.data(), static_cast<int32_t>(image.size()), error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(readProgramFile(path.c_str(), bytes), ProgFileStatus::kOk);
  EXPECT_EQ(bytes, image);
}

// Makes a dump whose length is the number of values given and whose times stay 0, which is enough
// for buildNvEntries because it never looks at the dump's times. The values must fit the 5004-byte
// data field, as the copy does not check.
NvDumpFile dumpOf(const std::vector<uint8_t>& values) {
  NvDumpFile dump;
  dump.length = static_cast<int32_t>(values.size());
  std::memcpy(dump.data, values.data(), values.size());
  return dump;
}

// Takes the float's bits as an integer, so that put32 alone decides the byte order. The caller
// provides the four bytes from at onward.
void putFloat(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  uploadfix::put32(b, at, bits);
}

// Blocks without a slot give no entry but still take up room in the dump, and this layout shows
// whether the walk counts them. Slots lie on both sides of such gaps, in the bits as well as in
// the floats.
TEST(NvEntries, FortyBlocksTenDigitalGiveEightValues) {
  // Blocks 0..9 digital (slots on 1, 4, 8), 10..39 analog (slots on 10, 15,
  // 20, 30, 39).
  std::vector<uploadfix::Block> blocks;
  for (int i = 0; i < 40; ++i) {
    const bool digital = i < 10;
    const bool slot = i == 1 || i == 4 || i == 8 || i == 10 || i == 15 || i == 20 || i == 30 || i == 39;
    blocks.push_back({digital, slot});
  }
  const std::vector<uint8_t> image = uploadfix::programImage(blocks);
  // Ten digital blocks fill one 4-byte word and the thirty analog ones 120 bytes, 124 in all, with
  // the floats starting at offset 4.
  std::vector<uint8_t> values(4 + 30 * 4, 0);
  values[0] = 0x02;  // block 1 on, 4 off
  values[1] = 0x01;  // block 8 on
  // Float a belongs to block 10 + a, so block 15 must read 105 and block 39 must read 129. A
  // cursor that moved only for blocks with slots would give block 15 the value 101.
  for (int a = 0; a < 30; ++a) putFloat(values, 4 + a * 4, 100.0f + a);
  ProgIdentity identity;
  std::vector<NvEntry> entries;
  ASSERT_EQ(buildNvEntries(image, dumpOf(values), identity, entries), NvEntriesStatus::kOk);
  EXPECT_EQ(identity.programTime, 0x11111111u);
  EXPECT_EQ(identity.configTime, 0x22222222u);
  ASSERT_EQ(entries.size(), 8u);
  // Entries come in block order, and block 4 is among them although its value is 0: the slot
  // decides, not the value.
  const int32_t wantBlocks[] = {1, 4, 8, 10, 15, 20, 30, 39};
  const float wantValues[] = {1, 0, 1, 100, 105, 110, 120, 129};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(entries[i].block, wantBlocks[i]);
    EXPECT_FLOAT_EQ(entries[i].value, wantValues[i]);
  }
}

TEST(NvEntries, TablesAreCheckedBeforeReading) {
  const std::vector<uploadfix::Block> two = {{true, true}, {false, true}};
  const std::vector<uint8_t> good = uploadfix::programImage(two);
  // Eight bytes are just enough for one digital and one analog block: a whole word for the single
  // bit and four bytes for the float. That is why a length of 7 fails below.
  const std::vector<uint8_t> values(8, 0);
  ProgIdentity id;
  std::vector<NvEntry> entries;
  ASSERT_EQ(buildNvEntries(good, dumpOf(values), id, entries), NvEntriesStatus::kOk);
  EXPECT_EQ(entries.size(), 2u);

  // A case damages one thing in a fresh copy of the good image and dump, so no case sees another's
  // change.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&, NvDumpFile&)> spoil;
    NvEntriesStatus want;
  };
  // The first case puts the identification at 0x7FF0, or 32,752, far beyond this small image. A
  // record size of 4 falls below the 8 bytes needed to reach the end of the slot field. A digital
  // count of 3 exceeds the 2 blocks, and a count of 0 is less than the one digital record that the
  // walk finds.
  const Case cases[] = {
      {"identification past the end", [](auto& b, auto&) { b[2] = 0xF0; b[3] = 0x7F; }, NvEntriesStatus::kBadImage},
      {"table past the end", [](auto& b, auto&) { b[4] = 0xF0; }, NvEntriesStatus::kBadImage},
      {"record too small", [](auto& b, auto&) { b[6] = 4; }, NvEntriesStatus::kBadImage},
      {"more blocks than records", [](auto& b, auto&) { b[uploadfix::kIdentAt + 48] = 100; }, NvEntriesStatus::kBadImage},
      {"digital count above the count", [](auto& b, auto&) { b[uploadfix::kIdentAt + 49] = 3; }, NvEntriesStatus::kBadImage},
      {"fewer digital than the table holds", [](auto& b, auto&) { b[uploadfix::kIdentAt + 49] = 0; }, NvEntriesStatus::kBadImage},
      {"dump too short for the floats", [](auto&, auto& d) { d.length = 7; }, NvEntriesStatus::kBadDump},
      {"dump length negative", [](auto&, auto& d) { d.length = -1; }, NvEntriesStatus::kBadDump},
      {"dump length too large", [](auto&, auto& d) { d.length = 5001; }, NvEntriesStatus::kBadDump},
      {"image shorter than a header", [](auto& b, auto&) { b.resize(5); }, NvEntriesStatus::kBadImage},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image = good;
    NvDumpFile dump = dumpOf(values);
    c.spoil(image, dump);
    EXPECT_EQ(buildNvEntries(image, dump, id, entries), c.want) << c.name;
  }
  // Counts of 128 and more read as negative: no entries, no failure.
  std::vector<uint8_t> image = good;
  // As a signed byte 200 is -56, which is below 1, so the function returns before it looks at the
  // records. The entries left from earlier calls are gone because it clears them first.
  image[uploadfix::kIdentAt + 48] = 200;
  EXPECT_EQ(buildNvEntries(image, dumpOf(values), id, entries), NvEntriesStatus::kOk);
  EXPECT_TRUE(entries.empty());
}

// Pins the file layout byte by byte, which a round trip alone could not do, since a matching
// mistake in writer and reader would cancel out.
TEST(NvDump, FileIsExactlyTheFields) {
  ScratchFolder folder("qvupd");
  NvDumpFile dump;
  dump.programTime = 0x01020304;
  dump.configTime = 0x05060708;
  dump.readTime = 0x1122334455667788ull;
  dump.length = 3;
  dump.data[0] = 9;
  // This is the last byte of the data field, well outside the length of 3. It must still reach the
  // file, at 20 + 5003 = 5023, because the whole field is written whatever the length says.
  dump.data[5003] = 7;
  const std::string path = folder.file("rawNVbuf.dat");
  ASSERT_TRUE(writeNvDumpFile(path, dump));
  EXPECT_EQ(std::filesystem::file_size(path), 5024u);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b(5024);
  in.read(reinterpret_cast<char*>(b.data()), 5024);
  // With the low byte first, 0x01020304 starts with 4. The configuration time covers bytes 4 to 7
  // and ends with 5, and the reading time covers bytes 8 to 15, from 0x88 up to 0x11.
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[7], 5);
  EXPECT_EQ(b[8], 0x88);
  EXPECT_EQ(b[15], 0x11);
  EXPECT_EQ(b[16], 3);
  EXPECT_EQ(b[20], 9);
  EXPECT_EQ(b[5023], 7);
  NvDumpFile back;
  ASSERT_TRUE(readNvDumpFile(path, back));
  EXPECT_EQ(back.readTime, dump.readTime);
  EXPECT_EQ(back.length, 3);
  // A file of another size is no dump.
  uploadfix::writeText(path, "short");
  EXPECT_FALSE(readNvDumpFile(path, back));
}

// Mends one fault at a time, so that each call gets one step further and shows the next error.
// Swapping the checks in prepareNvWrite would change the texts expected here.
TEST(NvWritePrepare, RefusesInOrder) {
  ScratchFolder folder("qvupw");
  const std::string dumpPath = folder.file("rawNVbuf.dat");
  const std::string prog = folder.file("p.txt");
  NvWritePlan plan;
  std::string error;
  EXPECT_FALSE(prepareNvWrite(" ,\t", dumpPath, plan, error));
  EXPECT_EQ(error, "No valid hex file selected.");
  EXPECT_FALSE(prepareNvWrite(prog.c_str(), dumpPath, plan, error));
  EXPECT_EQ(error, "Can't read QV program file " + prog);
  // The program file now opens but is blank, and there is no dump yet. The dump's error is
  // expected, because a blank program is reported only after the dump has been read.
  uploadfix::writeText(prog, "\r\n");
  EXPECT_FALSE(prepareNvWrite(prog.c_str(), dumpPath, plan, error));
  EXPECT_EQ(error, "rawNVbuf File Error");
  // With a dump in place the same blank program comes to light. The eight zero bytes also suit the
  // two-block program used at the end.
  ASSERT_TRUE(writeNvDumpFile(dumpPath, dumpOf(std::vector<uint8_t>(8, 0))));
  EXPECT_FALSE(prepareNvWrite(prog.c_str(), dumpPath, plan, error));
  EXPECT_EQ(error, "Can't read QV program file " + prog);
  // Decoded as strictly as the uploader reads it: a bad line or a program
  // past 32,768 bytes is refused, never cut.
  const std::string good = uploadfix::hexText(uploadfix::programImage({{true, true}, {false, true}}));
  // The added line has a single digit, so it can't form a byte, and the good lines before it must
  // not save the file.
  uploadfix::writeText(prog, good + "\r\n0\r\n");
  EXPECT_FALSE(prepareNvWrite(prog.c_str(), dumpPath, plan, error));
  EXPECT_EQ(error, "Can't read QV program file " + prog);
  // The added digits alone decode to the full limit, so together with the good program the text is
  // over it.
  uploadfix::writeText(prog, good + "\r\n" + std::string(2 * kQvProgramMaxBytes, 'F'));
  EXPECT_FALSE(prepareNvWrite(prog.c_str(), dumpPath, plan, error));
  EXPECT_TRUE(plan.entries.empty());
  uploadfix::writeText(prog, good);
  ASSERT_TRUE(prepareNvWrite(prog.c_str(), dumpPath, plan, error)) << error;
  EXPECT_EQ(plan.entries.size(), 2u);
}

// The lines are 103 to 105 characters long with their CR LF, 41,890 in all, which is more than the
// window keeps. The oldest must go, and the newest must stay whole at the end.
TEST(WindowLog, KeepsTheNewestLines) {
  std::string log;
  const std::string line(100, 'x');
  for (int i = 0; i < 400; ++i) appendWindowLog(log, line + std::to_string(i));
  EXPECT_LE(log.size(), kWindowLogLimit + 2);
  const std::string newest = line + "399\r\n";
  ASSERT_GE(log.size(), newest.size());
  EXPECT_EQ(log.substr(log.size() - newest.size()), newest);
  // A line longer than the window still shows whole.
  appendWindowLog(log, std::string(40000, 'y'));
  // The 40,000 characters and their CR LF are all that is left; the earlier lines are dropped.
  EXPECT_EQ(log.size(), 40002u);
}

// The day is part of the file name, so the clock is fixed at 15 December 2026, which gives 151226.
// Without that, the names would change with the date of the run.
TEST(FileLogger, TwoRunsOnOneDayGetNumbersZeroAndOne) {
  TempFolder folder("qvupl");
  SYSTEMTIME st;
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 15;
  uint64_t ft = 0;
  ASSERT_TRUE(platform::systemTimeToFileTime(st, ft));
  FakeClock day(ft);
  setClock(&day);
  const std::string logs = folder.path() + "/LOGS/";
  std::string first;
  {
    // The first logger has written its file and is still alive when the second starts, so the
    // second has to take the next number. The path is copied out because the logger ends with this
    // block.
    AppFileLogger a(logs, "qvUPLOAD", "log");
    a.write("one");
    first = a.path();
    AppFileLogger b(logs, "qvUPLOAD", "log");
    b.write("two");
    EXPECT_EQ(b.path(), logs + "qvUPLOAD_151226_1_log.txt");
  }
  EXPECT_EQ(first, logs + "qvUPLOAD_151226_0_log.txt");
  std::ifstream in(first, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "one\r\n");
  // Numbers go on past 999.
  for (int n = 2; n <= 1000; ++n) uploadfix::writeText(logFileName(logs, "qvUPLOAD", 15, 12, 2026, n, "log"), "");
  AppFileLogger c(logs, "qvUPLOAD", "log");
  c.write("three");
  EXPECT_EQ(c.path(), logs + "qvUPLOAD_151226_1001_log.txt");
  // A folder that cannot be made breaks the logger for good.
  AppFileLogger d("/proc/none/LOGS/", "qvUPLOAD", "log");
  d.write("x");
  EXPECT_TRUE(d.broken());
  // The fake clock is a local of this test, so the global setting must let go of it before it is
  // destroyed.
  setClock(nullptr);
}

// The callback replaces shown each time instead of adding to it. Finding the first line after the
// second was logged therefore proves that it receives the whole window text, not just the new
// line.
TEST(UploadLogTest, LinesCarryLevelLettersAndReachTheFile) {
  TempFolder folder("qvupm");
  std::string shown;
  UploadLog log([&](const std::string& text) { shown = text; });
  const std::string logs = folder.path() + "/LOGS/";
  log.beginCommand([&] { return new AppFileLogger(logs, "qvUPLOAD", "log"); });
  log.log(0, "No valid device address specified.");
  log.log(5, "Successfully reset dev(%d)", 3);
  EXPECT_NE(shown.find(":E: No valid device address specified.\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(":I: Successfully reset dev(3)\r\n"), std::string::npos) << shown;
  ASSERT_NE(log.sink(), nullptr);
  std::ifstream in(log.sink()->path(), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("Successfully reset dev(3)"), std::string::npos);
  // A new command starts with an empty window text, also when it is given no way to make a file
  // logger.
  log.beginCommand(nullptr);
  EXPECT_TRUE(log.text().empty());
}

// The settings hold a password, so the test checks the file's permissions along with its contents.
TEST(Settings, SurviveARoundTripOwnerOnly) {
  ScratchFolder folder("qvups");
  UploadSettings s;
  s.comm = CountedPtr<CommDef>(newUploadCommDef());
  ASSERT_FALSE(s.comm.isEmpty());
  EXPECT_STREQ(s.comm->getPortDef()->serialPort()->getPortName(), "COM1");
  EXPECT_EQ(s.comm->getPortDef()->mbGateway()->getTcpPort(), 502);
  s.commMethod = 4;
  s.comm->getPortDef()->serverGateway()->setPassword("s3cret");
  s.comm->getPortDef()->serialPort()->setPortName("/dev/pts/9");
  std::strcpy(s.address, "1,3,5-7");
  std::strcpy(s.programPath, "/tmp/x_PROG.txt");
  const std::string path = folder.file("app.dat");
  ASSERT_TRUE(writeUploadSettings(path, s));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask strips the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  UploadSettings back;
  ASSERT_TRUE(readUploadSettings(path, back));
  EXPECT_EQ(back.commMethod, 4);
  EXPECT_STREQ(back.address, "1,3,5-7");
  EXPECT_STREQ(back.programPath, "/tmp/x_PROG.txt");
  EXPECT_STREQ(back.comm->getPortDef()->serverGateway()->getPassword(), "s3cret");
  EXPECT_STREQ(back.comm->getPortDef()->serialPort()->getPortName(), "/dev/pts/9");
  // A broken file leaves the settings as they were.
  uploadfix::writeText(path, "garbage");
  // The value 1 is set beforehand so that a failed read which still touched the settings would be
  // noticed.
  UploadSettings keep;
  keep.commMethod = 1;
  EXPECT_FALSE(readUploadSettings(path, keep));
  EXPECT_EQ(keep.commMethod, 1);
}

// Blank, comma and tab all part a list, while the application name keeps its blank and stays one
// text. The search list holds only a blank, which counts as not given.
TEST(Oem, ListsSplitAtEverySeparator) {
  UploadOem oem;
  readUploadOem("ShortHwCoreNames=A B,C\tD\nHexFileSearchStr= \nApplicationName=Field Tool\n", oem);
  EXPECT_EQ(oem.shortHwCoreNames, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(oem.applicationName, "Field Tool");
  // Missing, or only separators: the built-in lists of the 24 models.
  EXPECT_EQ(oem.hexFileSearch.size(), 24u);
  UploadOem none;
  readUploadOem("", none);
  EXPECT_EQ(none.applicationName, "DEBUGqvUPLOAD");
  ASSERT_EQ(none.shortHwCoreNames.size(), 24u);
  // The same index names the same model in both built-in lists, once as a display name and once as
  // the text searched for in file names.
  EXPECT_EQ(none.shortHwCoreNames[19], "Rovan6");
  EXPECT_EQ(none.hexFileSearch[19], "ROVAN6");
}

// Half of the spare 400 - 200 is 100. With 200 and 190 half would be 5, and 10 is expected
// instead. With 100 and 200 the result is the full difference, -100.
TEST(FormRules, ErrorDialogPlacement) {
  EXPECT_EQ(errorDialogOffset(400, 200), 100);
  EXPECT_EQ(errorDialogOffset(200, 190), 10);  // never 10 or less
  EXPECT_EQ(errorDialogOffset(100, 200), -100);  // never past the far edge
}

// The range 5-7 is spread into its numbers and the second 3 is dropped. For a change of address, 0
// on either side, two equal addresses, and 248 or 999 as the first one are refused.
TEST(FormRules, AddressTextsAndAddressChange) {
  std::vector<int32_t> list;
  splitToList(list, "1,3,5-7,3");
  EXPECT_EQ(list, (std::vector<int32_t>{1, 3, 5, 6, 7}));
  list.clear();
  splitToList(list, "abc");
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(addressChangeValid(1, 2));
  EXPECT_FALSE(addressChangeValid(0, 2));
  EXPECT_FALSE(addressChangeValid(2, 0));
  EXPECT_FALSE(addressChangeValid(5, 5));
  EXPECT_FALSE(addressChangeValid(248, 2));
  EXPECT_FALSE(addressChangeValid(999, 2));
}

// The first device fails and the run moves on, so the abort comes while device 2 is still waiting.
// It must stop the run without wiping out the failure already noted.
TEST(FormRules, AbortKeepsAFailureAndAloneReportsNone) {
  DeviceRun run;
  run.start({1, 2});
  int32_t address = 0;
  ASSERT_TRUE(run.next(address));
  run.fail();
  run.advance();
  EXPECT_TRUE(run.abort());
  EXPECT_TRUE(run.failed());
  EXPECT_FALSE(run.abort());  // only once
  // Here no device has failed, so aborting must not count as a failure by itself.
  DeviceRun quiet;
  quiet.start({1});
  EXPECT_TRUE(quiet.abort());
  EXPECT_FALSE(quiet.failed());
  // A run over no devices is over at once: it hands out no address, is not running and has not
  // failed.
  DeviceRun empty;
  empty.start({});
  EXPECT_FALSE(empty.next(address));
  EXPECT_FALSE(empty.running());
  EXPECT_FALSE(empty.failed());
}

}  // namespace
