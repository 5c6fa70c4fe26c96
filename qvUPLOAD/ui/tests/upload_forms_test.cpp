// The field utility's main window driven as a user works it, against the
// emulated controller line (peer P1) on a pseudo-terminal: the program
// upload with its chooser and page form, the scan, the command frame's
// refusals and the settings across a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "forms_src/formintl.h"
#include "qvUPLOAD/tests/upload_fixture.h"
#include "qvUPLOAD/ui/tests/upload_window_fixture.h"
#include "qvUPLOAD/ui/uploadforms.h"
#include "platform/datadir.h"
#include "qvUPLOAD/nvdump.h"
#include "qvUPLOAD/upload_ids.h"
#include "testing/fakes/fakeclock.h"
#include "testing/forms/formdriver.h"
#include "testing/p1/emuline.h"
#include "testing/tempfolder.h"

namespace {

TEST_F(UploadFormsTest, UploadsEveryChosenDeviceAndRefusesTheWrongFirmware) {
  EmuDevice& good = Device(3, 12);
  EmuDevice& old = Device(4, 11);
  good.SetUploadStamp(0x0102030405060708ull);
  const std::vector<uint8_t> image = uploadfix::image(130, 12);
  WriteSettings("3,4", Program(image));
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
  pressWhenShown(IDD_UPLOAD_ERROR, 2);
  main->Action(IDC_UP_UPLOAD);
  EXPECT_EQ(good.Program(), image);
  EXPECT_EQ(old.Log().uploadPages, 0);
  const std::string log = main->logText();
  EXPECT_NE(log.find("Uploading Device(3) with "), std::string::npos) << log;
  EXPECT_NE(log.find("Program File(V12) not compatible with device firmware(V11)."), std::string::npos) << log;
}

TEST_F(UploadFormsTest, CancelInTheChooserEndsSilently) {
  EmuDevice& dev = Device(3);
  WriteSettings("3", Program(uploadfix::image(130, 12)));
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_CHOOSER, 2);
  main->Action(IDC_UP_UPLOAD);
  EXPECT_TRUE(main->logText().empty()) << main->logText();
  EXPECT_EQ(dev.Log().uploadPages, 0);
}

TEST_F(UploadFormsTest, BlankProgramFileFailsToStart) {
  Device(3);
  const std::string blank = folder_.file("blank.txt");
  uploadfix::writeText(blank, "\r\n");
  WriteSettings("3", blank);
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
  pressWhenShown(IDD_UPLOAD_ERROR, 2);
  main->Action(IDC_UP_UPLOAD);
  EXPECT_NE(main->logText().find("Error:Blank QV program file " + blank + ", Starting program upload"),
            std::string::npos)
      << main->logText();
}

TEST_F(UploadFormsTest, ScanLogsEachAddressOnce) {
  for (uint8_t a : {1, 3, 5, 6, 7}) Device(a);
  WriteSettings("1,3,5-7,3", "");
  auto main = Open();
  main->Action(IDC_UP_SCAN);
  const std::string log = main->logText();
  size_t at = 0;
  for (int a : {1, 3, 5, 6, 7}) {
    const size_t found = log.find("Device(" + std::to_string(a) + ") \t", at);
    ASSERT_NE(found, std::string::npos) << a << "\n" << log;
    at = found;
  }
  EXPECT_EQ(log.find("Device(3) \t", log.find("Device(3) \t") + 1), std::string::npos);
}

TEST_F(UploadFormsTest, LettersGiveNoDeviceAndSettingsSurviveARestart) {
  WriteSettings("abc", "/tmp/p.txt");
  {
    auto main = Open();
    pressWhenShown(IDD_UPLOAD_ERROR, 2);
    main->Action(IDC_UP_RESET);
    EXPECT_NE(main->logText().find("No valid device address specified."), std::string::npos);
    main->newselect(IDC_UP_GATEWAY, 0, 1);
    main->Action(2);
  }
  auto again = Open();
  EXPECT_EQ(again->settings().commMethod, 1);
  EXPECT_STREQ(again->settings().address, "abc");
  EXPECT_STREQ(again->settings().programPath, "/tmp/p.txt");
}

TEST_F(UploadFormsTest, AbortAfterTheFirstPageStillUploadsTheNextDevice) {
  EmuDevice& first = Device(3);
  EmuDevice& second = Device(5);
  const std::vector<uint8_t> image = uploadfix::image(640, 12);  // ten pages
  WriteSettings("3,5", Program(image));
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
  // The first device's page form: Abort once a page went. A busy machine may
  // send pages faster than the test looks, so the press comes at the first
  // page it sees, and only ever on that form, never on the next device's.
  uint64_t firstForm = 0;
  std::function<void(Form*)> abortAfterPage;
  abortAfterPage = [&](Form* f) {
    if (firstForm == 0) firstForm = f->Intl()->Serial();
    if (f->Intl()->Serial() != firstForm) return;
    if (textOf(f, IDC_UP_PROG_TEXT).rfind("Uploading Page ", 0) == 0) {
      press(f, IDC_UP_ABORT);
      return;
    }
    whenShown(IDD_UPLOAD_PROG, abortAfterPage);
  };
  whenShown(IDD_UPLOAD_PROG, abortAfterPage);
  pressWhenShown(IDD_UPLOAD_ERROR, 2);
  main->Action(IDC_UP_UPLOAD);
  EXPECT_NE(main->logText().find("Upload Aborted"), std::string::npos) << main->logText();
  EXPECT_GE(first.Log().uploadPages, 1);
  EXPECT_LT(first.Log().uploadPages, 10);
  EXPECT_EQ(second.Program(), image);
}

TEST_F(UploadFormsTest, NonVolatilesReadThenWrittenBack) {
  EmuDevice& dev = Device(7);
  std::vector<EmuBlock> blocks;
  std::vector<uploadfix::Block> program;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back({i < 2, false});
    program.push_back({i < 2, true});
  }
  dev.SetBlocks(blocks);
  std::vector<uint8_t> image = uploadfix::programImage(program);
  dev.SetStamp(0x2222222211111111ull);
  dev.SetValue(1, 1.0f);
  dev.SetValue(3, 42.5f);
  WriteSettings("7", Program(image));
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_READNV, IDC_UP_START);
  main->Action(IDC_UP_READNV);
  NvDumpFile dump;
  ASSERT_TRUE(readNvDumpFile(platform::dataFolder() + kNvDumpName, dump)) << main->logText();
  EXPECT_EQ(dump.programTime, 0x11111111u);
  EXPECT_NE(main->logText().find("Successfully Read NV on dev(7)"), std::string::npos) << main->logText();
  dev.SetValue(1, 0.0f);
  dev.SetValue(3, 0.0f);
  pressWhenShown(IDD_UPLOAD_WRITENV, IDC_UP_START);
  main->Action(IDC_UP_WRITENV);
  EXPECT_EQ(dev.Value(1), 1.0f);
  EXPECT_EQ(dev.Value(3), 42.5f);
  EXPECT_NE(main->logText().find("Successfully Wrote NV on dev(7)"), std::string::npos) << main->logText();
}

TEST_F(UploadFormsTest, BaudRateOnCom2AndTheAddressChecks) {
  EmuDevice& dev = Device(6);
  WriteSettings("6", "");
  auto main = Open();
  whenShown(IDD_UPLOAD_BAUD, [](Form* f) {
    choose(f, IDC_UP_BAUD_PORT, 1);  // "COM2"
    choose(f, IDC_UP_BAUD_RATE, 3);  // "57600"
    press(f, IDC_UP_BAUD_APPLY);
  });
  main->Action(IDC_UP_SETBAUD);
  EXPECT_EQ(dev.Register(13), 4);
  EXPECT_EQ(uploadRateIndex(), 3);
  std::string shown;
  whenShown(IDD_UPLOAD_BAUD, [&](Form* f) {
    shown = static_cast<QComboBox*>(widgetOf(f, IDC_UP_BAUD_RATE))->currentText().toStdString();
    // No current address: refused, the form stays.
    pressWhenShown(IDD_UPLOAD_ERROR, 2);
    press(f, IDC_UP_ADDR_APPLY);
    press(f, 2);
  });
  main->Action(IDC_UP_SETBAUD);
  EXPECT_EQ(shown, "57600");
  EXPECT_EQ(dev.Log().addressChanges, 0);
}

// A device that answers the parameter-mode command with an exception (as a
// plain Modbus server answers function 70: C6 01) has not taken the rate:
// the failure is logged and shown, nothing more goes to the device, and the
// next form offers the rate it offered before.
TEST_F(UploadFormsTest, ARefusedBaudRateIsToldAndTheRateStays) {
  EmuDevice& dev = Device(2);
  dev.FailNext(0x01, 1);
  uploadRateIndex() = 1;
  WriteSettings("2", "");
  auto main = Open();
  line_.ClearRequests();
  whenShown(IDD_UPLOAD_BAUD, [](Form* f) {
    choose(f, IDC_UP_BAUD_RATE, 3);  // "57600"
    press(f, IDC_UP_BAUD_APPLY);
  });
  std::string shown;
  whenShown(IDD_UPLOAD_ERROR, [&](Form* f) {
    shown = textOf(f, IDC_UP_ERROR_TEXT);
    press(f, 2);
  });
  main->Action(IDC_UP_SETBAUD);
  const std::string log = main->logText();
  EXPECT_EQ(log.find("Successfully set the baud rate on dev(2)"), std::string::npos) << log;
  EXPECT_NE(log.find("DoSetModbusMode error:Exception Response(01)"), std::string::npos) << log;
  EXPECT_EQ(shown, "Set Baud Rate Completed With Error(s).");
  EXPECT_EQ(line_.Requests().size(), 1u) << "no rate written, no reset after the refusal";
  EXPECT_EQ(dev.Register(12), 0);
  EXPECT_EQ(uploadRateIndex(), 1);
  std::string offered;
  whenShown(IDD_UPLOAD_BAUD, [&](Form* f) {
    offered = static_cast<QComboBox*>(widgetOf(f, IDC_UP_BAUD_RATE))->currentText().toStdString();
    press(f, 2);
  });
  main->Action(IDC_UP_SETBAUD);
  EXPECT_EQ(offered, "19200");
}

// Types the current address into the focused edit, picks the second listed
// device as the new one and presses Apply Address with the edit still focused.
void applyAddress(Form* f, const char* current) {
  QWidget* edit = widgetOf(f, IDC_UP_ADDR_CURRENT);
  edit->setFocus();
  QTest::keyClicks(edit, current);
  choose(f, IDC_UP_ADDR_NEW, 1);
  press(f, IDC_UP_ADDR_APPLY);
}

TEST_F(UploadFormsTest, ApplyAddressMovesTheDeviceAndClosesTheForm) {
  EmuDevice& dev = Device(6);
  WriteSettings("6,9", "");
  auto main = Open();
  whenShown(IDD_UPLOAD_BAUD, [](Form* f) { applyAddress(f, "6"); });
  main->Action(IDC_UP_SETBAUD);
  EXPECT_EQ(dev.Address(), 9);
  EXPECT_EQ(dev.Log().addressChanges, 1);
  EXPECT_NE(main->logText().find("Successfully Changed device address (6) set to (9)"), std::string::npos)
      << main->logText();
}

TEST_F(UploadFormsTest, ApplyAddressToASilentDeviceFailsAndTheFormStays) {
  EmuDevice& dev = Device(6);
  WriteSettings("6,9", "");
  auto main = Open();
  bool stayed = false;
  whenShown(IDD_UPLOAD_BAUD, [&](Form* f) {
    applyAddress(f, "8");
    stayed = widgetOf(f, IDC_UP_ADDR_APPLY)->isVisible();
    press(f, 2);
    // The failure stays recorded past Cancel: the main form reports it.
    pressWhenShown(IDD_UPLOAD_ERROR, 2);
  });
  main->Action(IDC_UP_SETBAUD);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dev.Address(), 6);
  EXPECT_EQ(main->logText().find("Successfully Changed"), std::string::npos) << main->logText();
  EXPECT_NE(main->logText().find("Address Change"), std::string::npos) << main->logText();
}

// 2024-03-05 14:25:36, a Tuesday, as the device keeps it (BCD, year 2024 as 24).
constexpr uint64_t kPinnedTime = 133541223360000000ull;
const std::array<uint8_t, 7> kPinnedBcd{0x36, 0x25, 0x14, 0x05, 0x02, 0x03, 0x24};

struct DeviceFormCase {
  const char* name;
  int command, form, button;
  const char* success;  // with the address
  bool (*done)(EmuDevice&);
};

const DeviceFormCase kDeviceForms[] = {
    {"Reset", IDC_UP_RESET, IDD_UPLOAD_RESET, IDC_UP_START, "Successfully reset dev(%d)",
     [](EmuDevice& d) { return d.Log().resets == 1; }},
    {"ClearNV", IDC_UP_CLEARNV, IDD_UPLOAD_CLEARNV, IDC_UP_START, "Successfully Reset NV on dev(%d)",
     [](EmuDevice& d) { return d.Log().clearNV == 1; }},
    {"Clock", IDC_UP_SETCLOCK, IDD_UPLOAD_CLOCK, IDC_UP_APPLY_CLOCK, "Successfully set the clock on dev(%d)",
     [](EmuDevice& d) { return d.Clock() == kPinnedBcd; }},
};

class UploadDeviceFormTest : public UploadFormsTest, public ::testing::WithParamInterface<DeviceFormCase> {};

TEST_P(UploadDeviceFormTest, EveryListedDeviceIsServedOnceAndLogged) {
  const DeviceFormCase& c = GetParam();
  FakeClock clock(kPinnedTime);
  EmuDevice& first = Device(3);
  EmuDevice& second = Device(5);
  WriteSettings("3,5", "");
  auto main = Open();
  pressWhenShown(c.form, c.button);
  main->Action(c.command);
  EXPECT_TRUE(c.done(first));
  EXPECT_TRUE(c.done(second));
  for (int a : {3, 5}) {
    char line[96];
    std::snprintf(line, sizeof line, c.success, a);
    EXPECT_NE(main->logText().find(line), std::string::npos) << line << "\n" << main->logText();
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, UploadDeviceFormTest, ::testing::ValuesIn(kDeviceForms),
                         [](const ::testing::TestParamInfo<DeviceFormCase>& i) { return std::string(i.param.name); });

struct StopCase {
  const char* name;
  bool firstAnswers;  // else the first device is silent and fails
};

class UploadStopTest : public UploadFormsTest, public ::testing::WithParamInterface<StopCase> {};

// Stop on the progress form once a device before the last is done (a silent
// first device holds the tick, so the next may follow at once): the last is
// left alone, an abort by itself reports no error, a failure stays reported.
TEST_P(UploadStopTest, StopBeforeTheLastDeviceLeavesItAlone) {
  const StopCase& c = GetParam();
  if (c.firstAnswers) Device(3);
  Device(5);
  EmuDevice& last = Device(6);
  WriteSettings("3,5,6", "");
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_RESET, IDC_UP_START);
  if (!c.firstAnswers) pressWhenShown(IDD_UPLOAD_ERROR, 2);
  std::function<void(Form*)> stopEarly;
  stopEarly = [&](Form* f) {
    const std::string status = textOf(f, IDC_UP_STATUS);
    if (status == "Dev 1 of 3" || status == "Dev 2 of 3") {
      press(f, 2);  // Stop
    } else if (status != "Dev 3 of 3") {
      whenShown(IDD_UPLOAD_PROGRESS, stopEarly);
    }
  };
  whenShown(IDD_UPLOAD_PROGRESS, stopEarly);
  main->Action(IDC_UP_RESET);
  const std::string log = main->logText();
  EXPECT_NE(log.find("Operation Aborted"), std::string::npos) << log;
  EXPECT_EQ(last.Log().resets, 0) << log;
  EXPECT_EQ(log.find("Successfully reset dev(3)") != std::string::npos, c.firstAnswers) << log;
}

const StopCase kStops[] = {{"AfterASuccess", true}, {"AfterAFailure", false}};
INSTANTIATE_TEST_SUITE_P(Progress, UploadStopTest, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

TEST_F(UploadFormsTest, ResizingWidensTheLogAndMovesTheButtons) {
  WriteSettings("1", "");
  auto main = Open();
  const int logWidth = main->ItemWidth(IDC_UP_LOG), logHeight = main->ItemHeight(IDC_UP_LOG);
  const int scanLeft = main->ItemLeft(IDC_UP_SCAN), copyTop = main->ItemTop(IDC_UP_COPY);
  QWidget* window = widgetOf(main.get(), IDC_UP_LOG)->window();
  window->resize(window->width() + 100, window->height() + 60);
  settle();
  EXPECT_EQ(main->ItemWidth(IDC_UP_LOG), logWidth + 100);
  EXPECT_EQ(main->ItemHeight(IDC_UP_LOG), logHeight + 60);
  EXPECT_EQ(main->ItemLeft(IDC_UP_SCAN), scanLeft + 100);
  EXPECT_EQ(main->ItemTop(IDC_UP_COPY), copyTop + 60);
}

// Choosing COM2 and "57600" in the drop-downs as a user does: the device's
// register 13 gets 4. Choosing dev(7) for the current address 5 moves
// device 5 to 7.
TEST_F(UploadFormsTest, PickedEntriesGoOnTheWire) {
  EmuDevice& dev = Device(5);
  WriteSettings("5", "");
  auto main = Open();
  whenShown(IDD_UPLOAD_BAUD, [](Form* f) {
    choose(f, IDC_UP_BAUD_PORT, 1);
    choose(f, IDC_UP_BAUD_RATE, 3);
    press(f, IDC_UP_BAUD_APPLY);
  });
  main->Action(IDC_UP_SETBAUD);
  EXPECT_EQ(dev.Register(13), 4) << main->logText();
  EXPECT_EQ(dev.Register(12), 0) << "COM1's register is left alone";
}

TEST_F(UploadFormsTest, PickedNewAddressGoesOnTheWire) {
  EmuDevice& dev = Device(5);
  WriteSettings("9,7", "");
  auto again = Open();
  whenShown(IDD_UPLOAD_BAUD, [](Form* f) {
    QWidget* edit = widgetOf(f, IDC_UP_ADDR_CURRENT);
    edit->setFocus();
    QTest::keyClicks(edit, "5");
    choose(f, IDC_UP_ADDR_NEW, 1);  // dev(7)
    press(f, IDC_UP_ADDR_APPLY);
  });
  again->Action(IDC_UP_SETBAUD);
  EXPECT_EQ(dev.Address(), 7);
  EXPECT_NE(again->logText().find("Successfully Changed device address (5) set to (7)"), std::string::npos)
      << again->logText();
}

// The read form's one-choice list: the entry clicked is the device read.
TEST_F(UploadFormsTest, ReadNvReadsTheClickedDevice) {
  EmuDevice& first = Device(3);
  Device(7);
  WriteSettings("3,7", "");
  auto main = Open();
  whenShown(IDD_UPLOAD_READNV, [](Form* f) {
    choose(f, IDC_UP_LIST, 1);
    press(f, IDC_UP_START);
  });
  main->Action(IDC_UP_READNV);
  EXPECT_NE(main->logText().find("Successfully Read NV on dev(7)"), std::string::npos) << main->logText();
  EXPECT_EQ(first.Log().devScans, 0) << main->logText();
}

// A plain click on an entry of the several-choice list leaves that entry
// alone selected, as in any list of extended selection.
TEST_F(UploadFormsTest, ResetServesTheDeviceClickedAlone) {
  EmuDevice& first = Device(3);
  EmuDevice& second = Device(5);
  WriteSettings("3,5", "");
  auto main = Open();
  whenShown(IDD_UPLOAD_RESET, [](Form* f) {
    choose(f, IDC_UP_LIST, 1);
    press(f, IDC_UP_START);
  });
  main->Action(IDC_UP_RESET);
  EXPECT_EQ(first.Log().resets, 0) << main->logText();
  EXPECT_EQ(second.Log().resets, 1) << main->logText();
}

struct BadListCase {
  const char* text;
  const char* named;  // the entries the message names
};

const BadListCase kBadLists[] = {
    {"300", "300"}, {"1,300,abc,5-2", "300"}, {"44,248", "248"}, {"1-300", "1-300"},
};

// An address list naming a unit past 247 (300 would reach unit 44) is
// refused as a whole by every command: the dialog names the entries and
// nothing goes on the line.
TEST_F(UploadFormsTest, BadAddressListsAreRefusedAsAWhole) {
  for (uint8_t a : {1, 44}) Device(a);
  for (const BadListCase& c : kBadLists) {
    for (int command : {IDC_UP_RESET, IDC_UP_SCAN, IDC_UP_SETBAUD}) {
      std::unique_ptr<UPLOADMainForm> main;
      const std::string shown = Refusal(c.text, command, main);
      const std::string message = std::string("Invalid device address(es): ") + c.named;
      EXPECT_NE(shown.find(message), std::string::npos) << c.text << " / " << command << ": " << shown;
      EXPECT_NE(main->logText().find(message), std::string::npos) << main->logText();
      EXPECT_TRUE(line_.Requests().empty()) << c.text << " / " << command;
    }
  }
}

// Entries that read as 0 or as no number and ranges that run backwards
// name nothing: such a list has no device, which the command says, and
// nothing goes on the line; beside a good address they are passed over.
TEST_F(UploadFormsTest, EntriesThatNameNothingArePassedOver) {
  EmuDevice& dev = Device(5);
  for (const char* text : {"0", "abc", "5-2"}) {
    std::unique_ptr<UPLOADMainForm> main;
    const std::string shown = Refusal(text, IDC_UP_RESET, main);
    EXPECT_EQ(shown, "Reset Device failed - No valid device address specified.") << text;
    EXPECT_NE(main->logText().find("No valid device address specified."), std::string::npos) << main->logText();
    EXPECT_TRUE(line_.Requests().empty()) << text;
  }
  WriteSettings("abc, 0, 5, 9-7", "");
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_RESET, IDC_UP_START);
  main->Action(IDC_UP_RESET);
  EXPECT_EQ(dev.Log().resets, 1) << main->logText();
  EXPECT_NE(main->logText().find("Successfully reset dev(5)"), std::string::npos) << main->logText();
}

// The current address of the address change: only a whole number 1..247.
TEST_F(UploadFormsTest, ApplyAddressRefusesWhatIsNotAnAddress) {
  Device(5);
  for (const char* typed : {"0", "248", "300", "5x", ""}) {
    WriteSettings("9,7", "");
    auto main = Open();
    line_.ClearRequests();
    std::string shown;
    whenShown(IDD_UPLOAD_BAUD, [&](Form* f) {
      QWidget* edit = widgetOf(f, IDC_UP_ADDR_CURRENT);
      edit->setFocus();
      QTest::keyClicks(edit, typed);
      whenShown(IDD_UPLOAD_ERROR, [&](Form* e) {
        shown = textOf(e, IDC_UP_ERROR_TEXT);
        press(e, 2);
      });
      press(f, IDC_UP_ADDR_APPLY);
      press(f, 2);
    });
    main->Action(IDC_UP_SETBAUD);
    EXPECT_EQ(shown, "Invaid device address.") << typed;
    EXPECT_TRUE(line_.Requests().empty()) << typed;
  }
}

}  // namespace
