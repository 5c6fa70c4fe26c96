// The firmware loader's main window driven as a user works it, against the
// emulated controller line (peer P1 with its boot loader) on a
// pseudo-terminal: the settings at start, the scan, the flashing form with
// its mismatch question, Stop while pages are written, HEX files that do
// not load or that the device's boot loader cannot take (told once a run),
// and gpasm's file of a PIC18 program, also with the harmless lines editors
// add.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commDlgs/commdlgs_ids.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/commportdef.h"
#include "qvISP/isp_ids.h"
#include "qvISP/ui/ispforms.h"
#include "qvtoolslib/countedptr.h"
#include "runtime/hexfile.h"
#include "testing/forms/formdriver.h"
#include "testing/gpasmhex.h"
#include "testing/hextext.h"
#include "testing/hostilehex.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool checked(Form* f, int id) {
  auto* b = qobject_cast<QAbstractButton*>(widgetOf(f, id));
  return b != nullptr && b->isChecked();
}

class IspWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line_.ready()) << "no pseudo-terminal";
    settingsPath_ = folder_.file("loader.dat");
  }

  // What the error dialog showed when it opened; the test closes it with Cancel.
  struct ShownError {
    std::string caption, text;
  };
  static void closeErrorDialog(ShownError& shown) {
    whenShown(IDD_ISP_ERROR, [&shown](Form* f) {
      shown.caption = captionOf(f);
      shown.text = textOf(f, IDC_ISP_ERROR_TEXT);
      press(f, kIdCancel);
    });
  }

  // Closes every error dialog that shows while it lives, keeping each text
  // (the first drawn to picture when one is named): a dialog shown more
  // often than it should be is counted, never left open.
  class ErrorDialogWatch {
   public:
    explicit ErrorDialogWatch(std::string picture = {}) {
      state_->picture = std::move(picture);
      arm(state_);
    }
    ~ErrorDialogWatch() {
      state_->stopped = true;
      settle();
    }
    std::vector<std::string> texts() const { return state_->texts; }

   private:
    struct State {
      bool stopped = false;
      std::string picture;
      uint64_t lastSerial = 0;
      std::vector<std::string> texts;
    };
    static Form* fresh(const State& s) {
      Form* f = openForm(IDD_ISP_ERROR);
      return f != nullptr && f->Intl()->Serial() != s.lastSerial && formOnScreen(f) ? f : nullptr;
    }
    static void arm(std::shared_ptr<State> s) {
      once([s] { return s->stopped || fresh(*s) != nullptr; },
           [s] {
             if (s->stopped) return;
             Form* f = fresh(*s);
             s->lastSerial = f->Intl()->Serial();
             s->texts.push_back(textOf(f, IDC_ISP_ERROR_TEXT));
             if (s->texts.size() == 1 && !s->picture.empty()) renderForm(f, s->picture);
             arm(s);
             press(f, kIdCancel);
           });
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
  };

  void WriteSettings(int32_t kind, const char* addresses, const std::string& hexPath) {
    IspSettings s;
    s.comm = CountedPtr<CommDef>(newIspCommDef());
    s.commKind = kind;
    s.comm->getPortDef()->serialPort()->setPortName(line_.path().c_str());
    s.comm->getPortDef()->serialPort()->setBaudRate(115200);
    s.comm->getPortDef()->veynet()->setHost("vey.example");
    std::strncpy(s.address, addresses, sizeof s.address - 1);
    std::strncpy(s.hexPath, hexPath.c_str(), sizeof s.hexPath - 1);
    ASSERT_TRUE(writeIspSettings(settingsPath_, s));
  }

  std::unique_ptr<ISPMainForm> Open() {
    auto form = std::make_unique<ISPMainForm>(IspOem(), settingsPath_);
    form->setTiming({0, 0, 0});
    form->Show();
    settle();
    return form;
  }

  std::string Hex(const std::string& name, int pages) {
    std::vector<uint8_t> image(static_cast<size_t>(pages) * 128);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 5 + 1);
    folder_.write(name, intelHexText(image));
    return folder_.file(name);
  }

  ScratchFolder folder_{"qvispwin"};
  EmuLine line_;
  std::string settingsPath_;
};

TEST_F(IspWindowTest, StoredKindShowsItsRadioAndShowingAgainUnchecksTheOthers) {
  const struct {
    int32_t kind;
    int radio;
  } cases[] = {{kIspKindVeynet, IDC_ISP_VEYNET}, {kIspKindServer, IDC_ISP_SERVER}, {7, IDC_ISP_LOCAL}};
  for (const auto& c : cases) {
    WriteSettings(c.kind, "1", "");
    auto main = Open();
    for (int id : {IDC_ISP_LOCAL, IDC_ISP_GATEWAY, IDC_ISP_SERVER, IDC_ISP_VEYNET})
      EXPECT_EQ(checked(main.get(), id), id == c.radio) << c.kind << " " << id;
  }
  WriteSettings(kIspKindVeynet, "1", "");
  auto main = Open();
  main->newselect(IDC_ISP_GATEWAY, 0, 1);
  EXPECT_FALSE(checked(main.get(), IDC_ISP_VEYNET));
  EXPECT_TRUE(checked(main.get(), IDC_ISP_GATEWAY));
  main->Action(kIdCancel);
  IspSettings back;
  ASSERT_TRUE(readIspSettings(settingsPath_, back));
  EXPECT_EQ(back.commKind, kIspKindGateway);
}

TEST_F(IspWindowTest, ScanLogsEachAddressOnceInOrder) {
  for (uint8_t a : {1, 3, 5, 6, 7}) line_.Devices().Add(a, 61).SetVersion(4, 50);
  WriteSettings(kIspKindSerial, "1,3,5-7,3", "");
  auto main = Open();
  main->Action(IDC_ISP_SCAN);
  const std::string log = main->logText();
  EXPECT_NE(log.find("Scanning Devices(1,3,5-7,3) from " + line_.path()), std::string::npos) << log;
  size_t at = 0;
  for (int a : {1, 3, 5, 6, 7}) {
    const size_t found = log.find("Device(" + std::to_string(a) + ")\tTarvo6\tQuorvel:4.50", at);
    ASSERT_NE(found, std::string::npos) << a << "\n" << log;
    at = found;
  }
  EXPECT_EQ(log.find("Device(3)\t", log.find("Device(3)\t") + 1), std::string::npos);
}

TEST_F(IspWindowTest, EmptyListScanClosesAtOnce) {
  WriteSettings(kIspKindSerial, "", "");
  auto main = Open();
  main->Action(IDC_ISP_SCAN);
  EXPECT_NE(main->logText().find("Scanning Devices() from "), std::string::npos);
  EXPECT_TRUE(line_.Requests().empty());
}

// Letters, 0 and ranges that run backwards name nothing: the scan passes
// them over without a word and asks only the addresses named.
TEST_F(IspWindowTest, EntriesThatNameNothingArePassedOver) {
  line_.Devices().Add(5, 61).SetVersion(4, 50);
  WriteSettings(kIspKindSerial, "abc, 0, 5, 9-7", "");
  auto main = Open();
  main->Action(IDC_ISP_SCAN);
  const std::string log = main->logText();
  EXPECT_NE(log.find("Device(5)\tTarvo6\tQuorvel:4.50"), std::string::npos) << log;
  EXPECT_EQ(log.find("Invalid device address"), std::string::npos) << log;
  for (const std::vector<uint8_t>& r : line_.Requests()) EXPECT_EQ(r.at(0), 5) << "only unit 5 is asked";
}

TEST_F(IspWindowTest, FlashWithSkipAtTheMismatchQuestion) {
  line_.Devices().Add(1, 21);  // R3-8OZI: its files hold "8I8O"
  EmuDevice& good = line_.Devices().Add(2);
  const std::string hex = Hex("fw_ABCD.hex", 2);
  WriteSettings(kIspKindSerial, "1,2", hex);
  auto main = Open();
  std::string question, caption;
  whenShown(IDD_ISP_MISMATCH, [&](Form* f) {
    question = textOf(f, IDC_ISP_MISMATCH_TEXT);
    caption = captionOf(f);
    press(f, IDC_ISP_SKIP);
  });
  main->Action(IDC_ISP_FLASH);
  const std::string log = main->logText();
  EXPECT_EQ(caption, "Hex Device miss-match");
  EXPECT_NE(question.find("Device(1):R3-8OZI"), std::string::npos) << question;
  EXPECT_NE(log.find("Flashing Device List [1,2] to " + line_.path() + " Using Hex file:" + hex), std::string::npos)
      << log;
  EXPECT_NE(log.find("Device(1): User skipped device"), std::string::npos) << log;
  EXPECT_NE(log.find("Flashing completed: 1 successful, 1 skipped"), std::string::npos) << log;
  EXPECT_EQ(good.Log().flashWrites, 2);
}

TEST_F(IspWindowTest, StopWhilePagesAreWrittenClosesTheJob) {
  EmuDevice& dev = line_.Devices().Add(4);
  WriteSettings(kIspKindSerial, "4", Hex("fw_ABCD.hex", 300));
  auto main = Open();
  std::function<void(Form*)> stopWhenWriting;
  stopWhenWriting = [&](Form* f) {
    if (textOf(f, IDC_ISP_STATUS).find("Flashing Device(4): 1 of 1") == 0) {
      renderForm(f, "dialog_png/flashing_174.png");
      press(f, kIdCancel);
      return;
    }
    whenShown(IDD_ISP_SCAN, stopWhenWriting);
  };
  whenShown(IDD_ISP_SCAN, stopWhenWriting);
  main->Action(IDC_ISP_FLASH);
  const std::string log = main->logText();
  EXPECT_NE(log.find("Device(4): Flashing stopped by user"), std::string::npos) << log;
  EXPECT_NE(log.find("Flashing completed: 1 failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Device(4): Flash Job Closed on line:("), std::string::npos) << log;
  const int writes = dev.Log().flashWrites;
  EXPECT_LT(writes, 300);
  settle();
  EXPECT_EQ(dev.Log().flashWrites, writes);
  // The device stays in its boot loader, which refuses the model read that
  // every flash begins with: the next Flash fails it (what the system does
  // not do, in the README).
  ASSERT_TRUE(dev.InBootLoader());
  main->Action(IDC_ISP_FLASH);
  const std::string again = main->logText();
  EXPECT_NE(again.find("Device(4): Failed to get hw model: Read Model error: bad response, Modbus ExceptionCode:1"),
            std::string::npos)
      << again;
  EXPECT_NE(again.find("Flashing completed: 1 failed"), std::string::npos) << again;
  EXPECT_EQ(dev.Log().flashWrites, writes);
}

// The gateways' passwords go to their transports only: neither the window
// log nor the run's log file shows them.
TEST_F(IspWindowTest, PasswordsNeverReachTheLog) {
  for (int32_t kind : {kIspKindServer, kIspKindVeynet}) {
    IspSettings s;
    s.comm = CountedPtr<CommDef>(newIspCommDef());
    s.commKind = kind;
    s.comm->getPortDef()->serverGateway()->setHost("127.0.0.1");
    s.comm->getPortDef()->serverGateway()->setTcpPort(1);
    s.comm->getPortDef()->serverGateway()->setPassword("gw-secret");
    s.comm->getPortDef()->veynet()->setHost("127.0.0.1");
    s.comm->getPortDef()->veynet()->setTcpPort(1);
    s.comm->getPortDef()->veynet()->setPassword("vey-secret");
    std::strncpy(s.address, "1", sizeof s.address - 1);
    ASSERT_TRUE(writeIspSettings(settingsPath_, s));
    auto main = Open();
    main->Action(IDC_ISP_SCAN);
    const std::string log = main->logText();
    EXPECT_NE(log.find(kind == kIspKindServer ? "from 127.0.0.1:1" : "from Veynet(127.0.0.1)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("\r\n", log.find("\r\n") + 2), std::string::npos) << log;  // the transport's error line
    for (const char* secret : {"gw-secret", "vey-secret"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
  }
}

TEST_F(IspWindowTest, HexFileThatDoesNotLoadShowsTheErrorDialog) {
  WriteSettings(kIspKindSerial, "1", folder_.file("missing.hex"));
  auto main = Open();
  ShownError shown;
  closeErrorDialog(shown);
  main->Action(IDC_ISP_FLASH);
  EXPECT_EQ(shown.caption, "qvISP Hex File Error");
  EXPECT_FALSE(shown.text.empty());
  EXPECT_TRUE(main->logText().empty());
  EXPECT_TRUE(line_.Requests().empty());
}

// A damaged HEX file is refused before any device is touched: the error
// dialog names the reason and no request reaches the device, here one left
// in its boot loader (where an erase would take at once), whose flash stays
// as it was.
TEST_F(IspWindowTest, DamagedHexFilesReachNoDevice) {
  EmuDevice& dev = line_.Devices().Add(1);
  const uint8_t enterLoader[] = {0x06, 0x00, 0x10, 0x00, 0x7F};  // 0x7F to the command register
  std::vector<uint8_t> echo;
  ASSERT_TRUE(dev.Serve(enterLoader, static_cast<int>(sizeof enterLoader), echo));
  ASSERT_TRUE(dev.InBootLoader());
  const std::vector<uint8_t> flashBefore = dev.Flash();
  std::vector<uint8_t> image(16 * 128);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 3 + 7);
  const std::string whole = intelHexText(image);
  std::vector<std::pair<std::string, std::string>> files = {
      {"empty", ""},
      {"no end-of-file record", whole.substr(0, whole.size() - 12)},
      {"early end-of-file record", ":00000001FF\n" + whole},
  };
  // Cut behind and inside the first line, a line at 40 % and the last
  // line (the reader's own tests cut at every line).
  std::vector<size_t> ends;
  for (size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1)) ends.push_back(at + 1);
  for (size_t line : {size_t{0}, ends.size() * 4 / 10, ends.size() - 1}) {
    const size_t start = line == 0 ? 0 : ends[line - 1];
    if (ends[line] < whole.size())
      files.emplace_back("cut after line " + std::to_string(line + 1), whole.substr(0, ends[line]));
    files.emplace_back("cut inside line " + std::to_string(line + 1), whole.substr(0, (start + ends[line]) / 2));
  }
  std::string badSum = whole;
  badSum[whole.find('\n') - 1] ^= 1;
  files.emplace_back("bad checksum", badSum);
  for (const auto& [what, text] : files) {
    folder_.write("fw_ABCD.hex", text);
    WriteSettings(kIspKindSerial, "1", folder_.file("fw_ABCD.hex"));
    auto main = Open();
    ShownError shown;
    closeErrorDialog(shown);
    main->Action(IDC_ISP_FLASH);
    EXPECT_EQ(shown.text.rfind("Hex file is corrupt", 0), 0u) << what << ": " << shown.text;
    EXPECT_TRUE(main->logText().empty()) << what;
  }
  EXPECT_TRUE(line_.Requests().empty());
  EXPECT_TRUE(dev.InBootLoader());
  EXPECT_EQ(dev.Log().ispEntries, 1);
  EXPECT_EQ(dev.Log().erases, 0);
  EXPECT_EQ(dev.Log().flashWrites, 0);
  EXPECT_EQ(dev.Flash(), flashBefore);
}

// The hostile set given to Flash... as a person does, against a device on
// a register boot loader. What the reader refuses shows in the HEX file
// error dialog and nothing goes on the line. An image past 64 KB, which
// this loader cannot reach, shows in the same dialog once the device's
// model has told its loader, before the device is asked into it, and the
// log names the device. Either way the device is neither erased nor
// written. The gpasm program, which fits, is flashed where its records put
// it.
TEST_F(IspWindowTest, TheHostileSetReachesNoDevice) {
  EmuDevice& dev = line_.Devices().Add(1);  // model 12: a register boot loader
  int taken = 0;
  for (const HostileHexFile& f : hostileHexFiles()) {
    folder_.write("fw_ABCD.hex", f.text);
    WriteSettings(kIspKindSerial, "1", folder_.file("fw_ABCD.hex"));
    auto main = Open();
    line_.ClearRequests();
    const EmuDeviceLog before = dev.Log();
    ShownError shown;
    if (!f.registerLoader.empty()) {
      closeErrorDialog(shown);
    }
    main->Action(IDC_ISP_FLASH);
    const std::string log = main->logText();
    EXPECT_EQ(shown.text, f.registerLoader) << f.what;
    EXPECT_EQ(shown.caption, f.registerLoader.empty() ? "" : "qvISP Hex File Error") << f.what;
    if (!f.reader.empty()) {
      EXPECT_TRUE(log.empty()) << f.what << "\n" << log;
      EXPECT_TRUE(line_.Requests().empty()) << f.what;
      continue;
    }
    if (f.registerLoader.empty()) {
      ++taken;
      EXPECT_NE(log.find("Flashing completed: 1 successful"), std::string::npos) << f.what << "\n" << log;
      const std::vector<uint8_t> flash = dev.Flash();
      EXPECT_EQ(std::vector<uint8_t>(flash.begin() + static_cast<ptrdiff_t>(f.lands),
                                   flash.begin() + static_cast<ptrdiff_t>(f.lands + f.data.size())),
                f.data)
          << f.what;
      continue;
    }
    EXPECT_NE(log.find("Device(1): Create Flasher failed: " + f.registerLoader), std::string::npos) << f.what << log;
    EXPECT_NE(log.find("Device(1) Flashing FAILED"), std::string::npos) << f.what << "\n" << log;
    EXPECT_NE(log.find("Flashing completed: 1 failed"), std::string::npos) << f.what << "\n" << log;
    // The model reads only: no command register, no page, no command 12.
    for (const auto& frame : line_.Requests()) {
      ASSERT_GE(frame.size(), 3u);
      EXPECT_TRUE(frame[1] == 0x03 || (frame[1] == 0x46 && frame[2] == 0x03)) << f.what << " " << int(frame[1]);
    }
    EXPECT_EQ(dev.Log().ispEntries, before.ispEntries) << f.what;
    EXPECT_EQ(dev.Log().flashWrites, before.flashWrites) << f.what;
  }
  EXPECT_GT(taken, 0);
  EXPECT_EQ(dev.Log().erases, taken);
  EXPECT_EQ(dev.Log().flashEnds, taken);
}

// gpasm's file of a PIC18F8722 program flashed from the window into a PIC18
// device (its boot loader numbers the pages): the program's pages arrive
// byte for byte, nothing else is written, and the summary says successful.
// The file of its configuration, ID and EEPROM lines alone shows the HEX
// file error dialog, and nothing goes on the line.
TEST_F(IspWindowTest, AGpasmFileFlashesItsProgramAlone) {
  if (!haveGpasm()) GTEST_SKIP() << "gpasm (gputils) is not installed";
  EmuDevice& dev = line_.Devices().Add(3, 51);  // Rovan6: its files hold "ROVAN6"
  const std::string program = gpasmHex(folder_.path(), "fw_ROVAN6", kPic18Program);
  const std::string beside = gpasmHex(folder_.path(), "config_ROVAN6", kPic18ConfigOnly);
  ASSERT_FALSE(program.empty());
  ASSERT_FALSE(beside.empty());
  {
    WriteSettings(kIspKindSerial, "3", program);
    auto main = Open();
    main->Action(IDC_ISP_FLASH);
    const std::string log = main->logText();
    EXPECT_NE(log.find("Device(3): Flashing successful"), std::string::npos) << log;
    EXPECT_NE(log.find("Flashing completed: 1 successful"), std::string::npos) << log;
    EXPECT_EQ(dev.Flash(), pic18ProgramFlash());
    EXPECT_EQ(dev.Log().flashWrites, 5);  // pages 0, 2, 3, 4 and 16; the rest are blank
    EXPECT_EQ(dev.Log().erases, 1);
  }
  WriteSettings(kIspKindSerial, "3", beside);
  auto main = Open();
  line_.ClearRequests();
  ShownError shown;
  closeErrorDialog(shown);
  main->Action(IDC_ISP_FLASH);
  EXPECT_EQ(shown.caption, "qvISP Hex File Error");
  EXPECT_EQ(shown.text, "Hex file holds no program data for the device");
  EXPECT_TRUE(main->logText().empty());
  EXPECT_TRUE(line_.Requests().empty());
  EXPECT_EQ(dev.Log().ispEntries, 1);
  EXPECT_EQ(dev.Log().erases, 1);
  EXPECT_EQ(dev.Flash(), pic18ProgramFlash());
}

// What editors and older tools add to a HEX file - a blank line, a line of
// blanks, a Ctrl-Z at its end, a byte-order mark at its start - each beside
// gpasm's file of a PIC18 program: the file flashes from the window into a
// PIC18 device of its own byte for byte, as the file without it does.
TEST_F(IspWindowTest, HarmlessLinesBesideAGpasmFileFlashByteForByte) {
  if (!haveGpasm()) GTEST_SKIP() << "gpasm (gputils) is not installed";
  const std::string program = gpasmHex(folder_.path(), "gpasm_ROVAN6", kPic18Program);
  ASSERT_FALSE(program.empty());
  std::ifstream in(program, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t second = text.find('\n') + 1;
  const size_t third = text.find('\n', second) + 1;
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"a blank line", text.substr(0, second) + "\r\n" + text.substr(second)},
      {"a line of blanks", text.substr(0, third) + " \t  \n" + text.substr(third)},
      {"a trailing Ctrl-Z", text + "\x1A"},
      {"a leading byte-order mark", "\xEF\xBB\xBF" + text},
  };
  uint8_t address = 3;
  for (const auto& c : cases) {
    EmuDevice& dev = line_.Devices().Add(address, 51);  // Rovan6: its files hold "ROVAN6"
    folder_.write("fw_ROVAN6.hex", c.file);
    const std::string path = folder_.file("fw_ROVAN6.hex");
    std::unique_ptr<HexFileReader> reader(CreateHexFileReader(path.c_str()));
    const char* why = nullptr;
    ASSERT_TRUE(reader->IsLoaded(&why)) << c.what << ": " << why;
    WriteSettings(kIspKindSerial, std::to_string(address).c_str(), path);
    auto main = Open();
    main->Action(IDC_ISP_FLASH);
    const std::string log = main->logText();
    EXPECT_NE(log.find("Device(" + std::to_string(address) + "): Flashing successful"), std::string::npos)
        << c.what << "\n" << log;
    EXPECT_NE(log.find("Flashing completed: 1 successful"), std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(dev.Flash(), pic18ProgramFlash()) << c.what;
    EXPECT_EQ(dev.Log().flashWrites, 5) << c.what;  // pages 0, 2, 3, 4 and 16
    ++address;
  }
}

// An image above 64 KB for two devices on register boot loaders: the HEX
// file error dialog tells the loader's reach once for the run, the log
// names each device's failure, and neither device enters its boot loader.
TEST_F(IspWindowTest, AnImageAboveTheLoadersReachIsShownOnceForTheRun) {
  EmuDevice& first = line_.Devices().Add(1);  // model 12: a register boot loader
  EmuDevice& second = line_.Devices().Add(2);
  folder_.write("fw_ABCD.hex", intelHexRecord(0, 0, {1, 2, 3}) + intelHexBase(4, 1) + intelHexRecord(0, 0x0080, {4}) +
                                   ":00000001FF\n");
  WriteSettings(kIspKindSerial, "1,2", folder_.file("fw_ABCD.hex"));
  auto main = Open();
  std::vector<std::string> shown;
  {
    ErrorDialogWatch watch("dialog_png/reach_refusal_522.png");
    main->Action(IDC_ISP_FLASH);
    shown = watch.texts();
  }
  const std::string text =
      "The device's boot loader reaches only the first 64 KB and cannot reach page 513 (at 0x10080) of this HEX file";
  EXPECT_EQ(shown, std::vector<std::string>{text});
  const std::string log = main->logText();
  for (const char* device : {"Device(1)", "Device(2)"}) {
    EXPECT_NE(log.find(std::string(device) + ": Create Flasher failed: " + text), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(device) + " Flashing FAILED"), std::string::npos) << log;
  }
  EXPECT_NE(log.find("Flashing completed: 2 failed"), std::string::npos) << log;
  EXPECT_EQ(first.Log().ispEntries, 0);
  EXPECT_EQ(second.Log().ispEntries, 0);
}

// The bar under the flashing text follows the pages: (pages done + 1) x 100
// / pages on each report of a page written and on the note of a page that
// failed, as the form shows it while the job runs. The page writer waits
// after the failure, so the note is on screen with the pages done before.
TEST_F(IspWindowTest, TheBarFollowsThePages) {
  EmuDevice& dev = line_.Devices().Add(4);
  dev.FailFlashWrite(40 * 128, 4, 1);  // page 41 fails once: a note
  WriteSettings(kIspKindSerial, "4", Hex("fw_ABCD.hex", 64));
  auto main = Open();
  main->setTiming({0, 0, 300});
  struct Sample {
    bool note;
    int done, pages, bar;
  };
  std::vector<Sample> samples;
  bool opened = false;
  once(
      [&] {
        Form* f = openForm(IDD_ISP_SCAN);
        if (f == nullptr) return opened;
        opened = true;
        const std::string status = textOf(f, IDC_ISP_STATUS);
        const std::string last = status.substr(status.rfind('\n') + 1);
        const int bar = qobject_cast<QProgressBar*>(widgetOf(f, IDC_ISP_BAR))->value();
        int done = 0, pages = 0;
        if (std::sscanf(last.c_str(), " %d of %d", &done, &pages) == 2) samples.push_back({false, done, pages, bar});
        if (std::sscanf(last.c_str(), "Page; %d of %d", &done, &pages) == 2 &&
            last.find("Flash line failed") != std::string::npos)
          samples.push_back({true, done, pages, bar});
        return false;
      },
      [] {});
  main->Action(IDC_ISP_FLASH);
  settle();
  ASSERT_NE(main->logText().find("Flashing completed: 1 successful"), std::string::npos) << main->logText();
  ASSERT_FALSE(samples.empty());
  bool noted = false;
  int highest = 0;
  for (const Sample& s : samples) {
    EXPECT_EQ(s.pages, 64);
    // A note names the page tried (done + 1).
    const int done = s.note ? s.done - 1 : s.done;
    EXPECT_EQ(s.bar, std::min(100, (done + 1) * 100 / s.pages)) << s.note << " " << s.done;
    noted = noted || s.note;
    highest = std::max(highest, s.bar);
  }
  EXPECT_TRUE(noted);
  EXPECT_GE(highest, 50);
}

// An address list naming a unit past 247 (300 would reach unit 44) is
// refused as a whole by Scan and Flash: the dialog names the entries,
// nothing goes on the line.
TEST_F(IspWindowTest, BadAddressListsAreRefusedAsAWhole) {
  line_.Devices().Add(44);
  const struct {
    const char* text;
    const char* named;
  } cases[] = {{"300", "300"}, {"1,300,abc", "300"}, {"2, 5-260", "5-260"}};
  for (const auto& c : cases) {
    for (int command : {IDC_ISP_SCAN, IDC_ISP_FLASH}) {
      WriteSettings(kIspKindSerial, c.text, Hex("ok.hex", 2));
      auto main = Open();
      line_.ClearRequests();
      ShownError shown;
      closeErrorDialog(shown);
      main->Action(command);
      EXPECT_EQ(shown.text.rfind(std::string("Invalid device address(es): ") + c.named + " (", 0), 0u)
          << c.text << ": " << shown.text;
      EXPECT_EQ(shown.caption, "Error");
      EXPECT_TRUE(line_.Requests().empty()) << c.text;
    }
  }
}

}  // namespace

// The close box saves the settings and closes the window.
TEST_F(IspWindowTest, TheCloseBoxSavesAndCloses) {
  WriteSettings(kIspKindVeynet, "1", "");
  auto main = Open();
  press(main.get(), IDC_ISP_GATEWAY);
  main->Intl()->Window()->close();
  settle();
  EXPECT_FALSE(theFormApp.Contains(main->Intl()));
  IspSettings back;
  ASSERT_TRUE(readIspSettings(settingsPath_, back));
  EXPECT_EQ(back.commKind, kIspKindGateway);
}

// Escape first closes the port list of the serial sub-form; then, in the
// gateway's sub-form, it saves the settings and closes the window.
TEST_F(IspWindowTest, EscapeClosesAnOpenListThenSavesAndClosesTheWindow) {
  WriteSettings(kIspKindSerial, "1", "");
  auto main = Open();
  Form* serial = openForm(IDD_COMM_SERIAL);
  ASSERT_NE(serial, nullptr);
  EXPECT_TRUE(listOpenedAndEscaped(serial, IDC_COMM_PORT));
  EXPECT_TRUE(theFormApp.Contains(main->Intl()));
  press(main.get(), IDC_ISP_GATEWAY);
  IspSettings back;
  ASSERT_TRUE(readIspSettings(settingsPath_, back));
  EXPECT_EQ(back.commKind, kIspKindSerial);  // nothing saved yet
  Form* gateway = openForm(IDD_COMM_MBGATEWAY);
  ASSERT_NE(gateway, nullptr);
  QTest::keyClick(widgetOf(gateway, IDC_COMM_HOST), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(theFormApp.Contains(main->Intl()));
  ASSERT_TRUE(readIspSettings(settingsPath_, back));
  EXPECT_EQ(back.commKind, kIspKindGateway);
}
