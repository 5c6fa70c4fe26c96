// The field utility's device work against the emulated controller line
// (peer P1 on a pseudo-terminal): the uploader, the non-volatile read and
// write, the baud-rate change and the address change.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fieldcore/fieldops.h"
#include "qvUPLOAD/nvops.h"
#include "qvUPLOAD/qvprogrammer.h"
#include "qvUPLOAD/tests/upload_fixture.h"
#include "qvtoolslib/countedptr.h"
#include "runtime/commnet.h"
#include "runtime/devcommands.h"
#include "testing/fakes/fakeclock.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

// Runs uploads, non-volatile transfers and device commands over a real serial transport against
// emulated devices, then checks what reached the devices. The fixture opens the line and points
// the transport at it; each test adds its devices and, where needed, writes a program file. An
// upload goes load, checkPreConfig, then sendPage for each page. A non-volatile restore reads a
// dump, plans it against a program file, checks the target and then writes entry by entry.
class UploadLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line_.ready()) << "no pseudo-terminal";
    net_.reset(newCommNet());
    net_->SetPort(line_.path().c_str(), 19200, 400);
  }

  // The fifth preconfiguration byte is the firmware version that checkPreConfig compares with the
  // file's format. Tests keep the returned reference while adding more devices, so adding one must
  // not move the others.
  EmuDevice& Device(uint8_t address, uint8_t firmware = 12, const std::string& password = "") {
    EmuDevice& d = line_.Devices().Add(address);
    d.SetPreConfig({0, 0, 0, 0, firmware}, password);
    return d;
  }

  // Every call writes the same file name, so a later image replaces an earlier one; load the file
  // before calling this again.
  std::string ProgramFile(const std::vector<uint8_t>& image) {
    const std::string path = folder_.file("dev_PROG.txt");
    uploadfix::writeText(path, uploadfix::hexText(image));
    return path;
  }

  // Members are destroyed in reverse order, so the transport lets go before the line it was
  // pointed at, and the folder goes last.
  ScratchFolder folder_{"qvupp1"};
  EmuLine line_;
  CountedPtr<CommNet> net_;
};

TEST_F(UploadLineTest, ImageOf130BytesGoesInPagesOf64And64And2) {
  EmuDevice& dev = Device(3);
  // This differs from the image's own times, 0x11111111 and 0x22222222, so the scan at the end
  // cannot pass by returning those.
  dev.SetUploadStamp(0x4444444433333333ull);
  const std::vector<uint8_t> image = uploadfix::image(130, 12);
  std::unique_ptr<QVProgrammer> up(newQVProgrammer(net_.get(), 3));
  const char* error = nullptr;
  ASSERT_TRUE(up->load(ProgramFile(image).c_str(), error)) << error;
  ASSERT_EQ(up->pageCount(), 3);
  ASSERT_TRUE(up->checkPreConfig(error)) << error;
  for (int p = 0; p < 3; ++p) ASSERT_TRUE(up->sendPage(p, error)) << error;
  EXPECT_EQ(dev.Program(), image);
  EXPECT_EQ(dev.Log().uploadPages, 3);
  // The device runs the new program: its identification has the stamps.
  DeviceIdentRecord ident;
  RTStatus status;
  ASSERT_TRUE(cmdIdentScan(status, net_.get(), 3, ident).IsOk()) << status.text;
  EXPECT_EQ(ident.stamp, 0x4444444433333333ull);
}

TEST_F(UploadLineTest, ChecksRefuseWithoutSendingAPage) {
  EmuDevice& other = Device(4, 12);
  // Firmware 11 matches the file, so the version check passes and the password is the one cause
  // left for refusal. Device 4 has no password and differs only in version.
  EmuDevice& locked = Device(5, 11, "secret12");
  std::unique_ptr<QVProgrammer> up(newQVProgrammer(net_.get(), 4));
  const char* error = nullptr;
  ASSERT_TRUE(up->load(ProgramFile(uploadfix::image(130, 11)).c_str(), error)) << error;
  EXPECT_FALSE(up->checkPreConfig(error));
  EXPECT_STREQ(error, "Program File(V11) not compatible with device firmware(V12).");
  up->setAddress(5);
  EXPECT_FALSE(up->checkPreConfig(error));
  EXPECT_STREQ(error, "Device is password protected.");
  up->setAddress(9);  // nobody there
  EXPECT_FALSE(up->checkPreConfig(error));
  EXPECT_NE(std::strstr(error, ", Getting Device Preconfig"), nullptr) << error;
  EXPECT_EQ(other.Log().uploadPages, 0);
  EXPECT_EQ(locked.Log().uploadPages, 0);
}

// A device keeps a password of up to 8 characters; a program goes to it only
// with the same password, whatever the length of either.
TEST_F(UploadLineTest, OnlyTheDevicesOwnPasswordGoesThrough) {
  const struct {
    const char* device;
    const char* program;
    bool accepted;
  } cases[] = {
      {"ab12", "ab12", true},   {"ab12", "", false},  {"ab12", "zz99", false},
      {"ab12", "ab12x", false}, {"ab12", "ab1", false}, {"", "", true},
      {"", "ab12", false},      {"secret12", "secret12", true}, {"secret12", "secret1", false},
  };
  // Earlier devices stay on the line, so each of the nine cases takes a fresh address, 1 to 9.
  uint8_t address = 1;
  for (const auto& c : cases) {
    Device(address, 12, c.device);
    std::vector<uint8_t> image = uploadfix::image(130, 12);
    // In a format 12 image the password takes bytes 76 to 83, which image() fills with 0xFF. "ab1"
    // leaves five of them as 0xFF, while "secret12" fills all eight; a ninth character would
    // overwrite the input count at byte 84.
    for (size_t i = 0; c.program[i] != '\0'; ++i) {
      image[uploadfix::kIdentAt + 52 + i] = static_cast<uint8_t>(c.program[i]);
    }
    std::unique_ptr<QVProgrammer> up(newQVProgrammer(net_.get(), address));
    const char* error = nullptr;
    ASSERT_TRUE(up->load(ProgramFile(image).c_str(), error)) << error;
    EXPECT_EQ(up->checkPreConfig(error), c.accepted)
        << "device \"" << c.device << "\", program \"" << c.program << '"';
    if (!c.accepted) {
      EXPECT_STREQ(error, "Device is password protected.");
    }
    ++address;
  }
}

TEST_F(UploadLineTest, LoadFailuresNameTheFile) {
  std::unique_ptr<QVProgrammer> up(newQVProgrammer(net_.get(), 1));
  const char* error = nullptr;
  const std::string blank = folder_.file("blank.txt");
  // The file exists and can be read but holds no hexadecimal digits, which sets this failure apart
  // from the missing file below.
  uploadfix::writeText(blank, "\r\n\r\n");
  EXPECT_FALSE(up->load(blank.c_str(), error));
  EXPECT_EQ(std::string(error), "Blank QV program file " + blank);
  const std::string missing = folder_.file("none.txt");
  EXPECT_FALSE(up->load(missing.c_str(), error));
  EXPECT_EQ(std::string(error), "Can't read QV program file " + missing);
  EXPECT_EQ(up->pageCount(), 0);
}

TEST_F(UploadLineTest, RefusedPageNamesItsNumber) {
  EmuDevice& dev = Device(2);
  dev.RefuseUploadPage(1);
  std::unique_ptr<QVProgrammer> up(newQVProgrammer(net_.get(), 2));
  const char* error = nullptr;
  ASSERT_TRUE(up->load(ProgramFile(uploadfix::image(130, 12)).c_str(), error));
  // sendPage works without checkPreConfig before it. Pages count from 0 in the call and in the
  // message alike, so index 1, the second page, is reported as "Page 1 of 3".
  ASSERT_TRUE(up->sendPage(0, error));
  EXPECT_FALSE(up->sendPage(1, error));
  EXPECT_NE(std::strstr(error, "Sending QV Program Page 1 of 3"), nullptr) << error;
}

// 40 blocks, 10 digital; 3 digital and 5 analog blocks keep values.
std::vector<uploadfix::Block> fortyBlocks() {
  std::vector<uploadfix::Block> blocks;
  for (int i = 0; i < 40; ++i) {
    const bool slot = i == 1 || i == 4 || i == 8 || i == 10 || i == 15 || i == 20 || i == 30 || i == 39;
    blocks.push_back({i < 10, slot});
  }
  return blocks;
}

TEST_F(UploadLineTest, NonVolatilesReadAndWriteBack) {
  FakeClock clock(133000000000000000ull);
  // The dump takes its read time from this clock, which makes an exact comparison possible.
  setClock(&clock);
  EmuDevice& dev = Device(7);
  std::vector<EmuBlock> emu;
  for (int i = 0; i < 40; ++i) emu.push_back({i < 10, false});
  dev.SetBlocks(emu);
  // The low half is the program time and the high half the configuration time. Both equal the
  // defaults of image(), so checkNvTarget accepts the program file for this device.
  dev.SetStamp(0x2222222211111111ull);
  // Digital blocks 1, 4 and 7 are set to 1 and the other digitals to 0; analog block i holds 50 +
  // i, so block 39 holds 89.
  for (int i = 0; i < 40; ++i) dev.SetValue(i, i < 10 ? (i % 3 == 1 ? 1.0f : 0.0f) : 50.0f + i);

  NvDumpFile dump;
  std::string error;
  ASSERT_TRUE(readDeviceNv(net_.get(), 7, dump, error)) << error;
  EXPECT_EQ(dump.programTime, 0x11111111u);
  EXPECT_EQ(dump.configTime, 0x22222222u);
  EXPECT_EQ(dump.readTime, 133000000000000000ull);
  // The ten digital blocks together take 4 bytes and the thirty analog blocks 4 bytes each, 124 in
  // all.
  EXPECT_EQ(dump.length, 4 + 30 * 4);
  const std::string dumpPath = folder_.file("rawNVbuf.dat");
  ASSERT_TRUE(writeNvDumpFile(dumpPath, dump));

  // The device's values change; the write puts the dump's back.
  for (int i = 0; i < 40; ++i) dev.SetValue(i, 0.0f);
  const std::string prog = ProgramFile(uploadfix::programImage(fortyBlocks()));
  NvWritePlan plan;
  ASSERT_TRUE(prepareNvWrite(prog.c_str(), dumpPath, plan, error)) << error;
  // Only the blocks with a slot are planned: eight of the forty, though the dump covers them all.
  ASSERT_EQ(plan.entries.size(), 8u);
  ASSERT_TRUE(checkNvTarget(net_.get(), 7, plan, prog.c_str(), error)) << error;
  for (const NvEntry& e : plan.entries) ASSERT_TRUE(writeNvEntry(net_.get(), 7, e, error)) << error;
  EXPECT_EQ(dev.Value(1), 1.0f);
  EXPECT_EQ(dev.Value(4), 1.0f);
  EXPECT_EQ(dev.Value(8), 0.0f);
  EXPECT_EQ(dev.Value(10), 60.0f);
  EXPECT_EQ(dev.Value(39), 89.0f);
  EXPECT_EQ(dev.Value(11), 0.0f);  // no slot, not written

  // Another device's program: nothing is written.
  EmuDevice& other = Device(8);
  other.SetBlocks(emu);
  // The program time is one higher than in the dump and the file, and that alone must be enough
  // for a refusal.
  other.SetStamp(0x2222222211111112ull);
  EXPECT_FALSE(checkNvTarget(net_.get(), 8, plan, prog.c_str(), error));
  EXPECT_EQ(error, "Write NV Error - Wrong Device ID in file(" + prog + ")");
  // The clock is a local object, so it is taken out of use before it goes out of scope.
  setClock(nullptr);
}

TEST_F(UploadLineTest, BaudRateChangeWritesTheRegisterOfThePort) {
  EmuDevice& dev = Device(6);
  std::string error;
  ASSERT_TRUE(setDeviceBaudRate(net_.get(), 6, 1, 3, error)) << error;
  // Port index 1 selects register 13 and port index 0 register 12; the value written is the rate
  // index plus one, so 3 gives 4 and, below, 0 gives 1.
  EXPECT_EQ(dev.Register(13), 4);
  EXPECT_EQ(dev.Log().modbusMode, 2);
  EXPECT_EQ(dev.Log().resets, 1);
  ASSERT_TRUE(setDeviceBaudRate(net_.get(), 6, 0, 0, error)) << error;
  EXPECT_EQ(dev.Register(12), 1);
  EXPECT_FALSE(setDeviceBaudRate(net_.get(), 9, 0, 0, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(UploadLineTest, AddressChangeAndClock) {
  EmuDevice& dev = Device(10);
  RTStatus status;
  ASSERT_TRUE(cmdAddressChange(status, net_.get(), 10, 12).IsOk()) << status.text;
  EXPECT_EQ(dev.Address(), 12);
  // The bytes are BCD from seconds up to the year: 09:15:30 on 15 December, year 24. Read as plain
  // binary, 0x24 would be 36 and the year would come out wrong.
  dev.SetClock({0x30, 0x15, 0x09, 0x15, 0x02, 0x12, 0x24});
  SYSTEMTIME t;
  // The read goes to 12, so it also shows that the device answers at its new address.
  ASSERT_TRUE(cmdReadClock(status, net_.get(), 12, t).IsOk()) << status.text;
  EXPECT_EQ(t.wYear, 2024);  // the form adds nothing
}

}  // namespace
