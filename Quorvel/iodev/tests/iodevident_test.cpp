// The identification tab against P1 behind a Modbus/TCP gateway peer,
// through the local runtime: the identity scan with its text and icons,
// the usage bars before and after, Send Program with the rescan and of a
// program that does not build, a change of the address on the line,
// firmware files with and without the model's search text; with a fake project: the buttons by device type, the address
// edit's rules and the password edit.
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Quorvel/devdlgs/devdlgs_ids.h"
#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/iodev/iodeveditor.h"
#include "Quorvel/iodev/iodevident.h"
#include "Quorvel/xfer/ui/xferdlgs_ids.h"
#include "live_fixture.h"
#include "model/blk_pidfx.h"
#include "model/devmodels.h"
#include "model/oemconfig.h"
#include "model/qvhwprog.h"
#include "platform/ui/uidialogs.h"
#include "qvtoolslib/bytes.h"
#include "testing/fakes/logcapture.h"
#include "testing/gatewaypeer.h"
#include "testing/hostilehex.h"
#include "testing/p1/emudevice.h"
#include "testing/p1/emugateway.h"
#include "runtime/nvlist.h"
#include "testing/tempfolder.h"

using namespace iodevtest;

namespace {

// The stamp is 16 bytes. Bytes 8 to 15, read as a little-endian number, are the half that the
// emulated device is given to compare with.
uint64_t programStamp(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  return loadLE64(s + 8);
}

// An Intel HEX file of one 16-byte data record at 0 and the end record.
std::string hexFileText() {
  // Length 10 hex, address 0000 and type 00, so the sum starts at 0x10. The data bytes 1 to 16 add
  // 136, or 0x88, which makes 0x98, and the checksum is 0x100 - 0x98 = 0x68.
  std::string line = ":10000000";
  int sum = 0x10;
  char byte[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(byte, sizeof byte, "%02X", i + 1);
    line += byte;
    sum += i + 1;
  }
  // The outer mask matters when the low byte of the sum is 0: 0x100 would print as three digits,
  // while the mask gives 00, which fits the buffer of two digits and a NUL.
  std::snprintf(byte, sizeof byte, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + byte + "\n:00000001FF\n";
}

// The tab against an emulated device at address 5 behind a Modbus gateway. The tests act on the
// tab and then look at both ends: what the form shows, and what p1 logged as received.
class IdentOnP1 : public LiveFixture {
 protected:
  EmuDeviceSet devices;
  std::unique_ptr<ModbusGatewayPeer> peer;
  std::unique_ptr<IODEVIdent> tab;
  DeviceDef* unit = nullptr;
  EmuDevice* p1 = nullptr;

  void SetUp() override {
    // Counted from 0, entry 14 of this list is hwcNETDEV_PC, and the unit under test is of type
    // 14. The firmware tests below choose their file names with or without that text.
    applyOemText(
        "HexFileSearchStr=Unknown,Base Board,Fennick Board,ABCD,ABCD,ABCD,ABCD,ABCD,5E,8I8O,8I13,Vuduv5EDO,TypeJ,"
        "32I,hwcNETDEV_PC,5E,4AO,T6,5E,ROVAN6,TARVO6,MB-Dev,TARVO6D\n");
    peer = std::make_unique<ModbusGatewayPeer>(emuGatewayForwarder(devices));
    add(14, "Other", 1);
    unit = add(14, "Unit", 5);
    p1 = &devices.Add(5, static_cast<uint16_t>(devModelCode(14)));
    p1->SetTexts("Plant", "Unit5", "r7");
    p1->SetVersion(2, 5);
    p1->SetPreConfig({14, 0, 0, 0, 0}, "");
    // The gateway peer has to exist by now, as the project is started on its port, and the
    // emulated device is already in the set when the first request can come.
    start(peer->Port());
    // Looked up again by name once the project is started, so the tests hold the device of the
    // running project and not the pointer add returned.
    unit = device("Unit");
    // The device starts out with the project's own stamp, so a scan finds it in sync unless a test
    // changes the stamp.
    p1->SetStamp(programStamp(unit));
    tab = std::make_unique<IODEVIdent>(host.get());
    tab->setCord(cordOf(unit));
    tab->place(0, 0, 900, 600);
    settle();
  }
  // The tab goes first, as it works on the project. The peer outlives the base TearDown, so it is
  // there as long as the runtime may still talk to it. The OEM text is reset last, or later tests
  // would see this list.
  void TearDown() override {
    tab.reset();
    LiveFixture::TearDown();
    peer.reset();
    resetOemConfig();
  }
  int bar(int id) { return qobject_cast<QProgressBar*>(widgetOf(tab.get(), id))->value(); }
  QLineEdit* edit(int id) { return qobject_cast<QLineEdit*>(widgetOf(tab.get(), id)); }
  // The usage of the device's program compiled in a format.
  std::vector<int> usageOf(int32_t format) {
    std::unique_ptr<qvHwProg> image(compileDevice("", unit, format));
    float u[kUsageCount] = {};
    if (image) image->getUsage(u);
    // Put in the order of bars(): program, data, analogs, digitals. The fractions are cut off, as
    // a progress bar holds whole numbers, and a program that does not compile gives four zeros.
    return {static_cast<int>(u[2]), static_cast<int>(u[3]), static_cast<int>(u[0]), static_cast<int>(u[1])};
  }
  std::vector<int> bars() {
    return {bar(IDC_ID_BAR_PROGRAM), bar(IDC_ID_BAR_DATA), bar(IDC_ID_BAR_ANALOGS), bar(IDC_ID_BAR_DIGITALS)};
  }
};

}  // namespace

TEST_F(IdentOnP1, ScanDeviceStatusShowsTheIdentificationAndTheInSyncIcon) {
  EXPECT_EQ(bars(), usageOf(0)) << "before any scan: format 0";
  EXPECT_TRUE(widgetOf(tab.get(), IDC_ID_SYNC_ICON)->isHidden());
  tab->Action(IDC_ID_SCAN_STATUS);
  settle();
  const std::string text = textOf(tab.get(), IDC_ID_STATUS_TEXT);
  EXPECT_NE(text.find("Serial number: "), std::string::npos) << text;
  EXPECT_NE(text.find("QV Firmware: 2.05"), std::string::npos) << text;
  EXPECT_NE(text.find("QV Software: r7"), std::string::npos) << text;
  EXPECT_NE(text.find("Project: Plant"), std::string::npos) << text;
  EXPECT_NE(text.find("Device : Unit5"), std::string::npos) << text;
  EXPECT_EQ(tab->OnlineIcon(), IDI_IODEV_ONLINE);
  EXPECT_EQ(tab->SyncIcon(), IDI_IODEV_ONLINE);
  EXPECT_FALSE(widgetOf(tab.get(), IDC_ID_SYNC_ICON)->isHidden());
  EXPECT_EQ(textOf(tab.get(), IDC_ID_ONLINE_LABEL), "On-Line:");
  EXPECT_TRUE(renderForm(tab.get(), std::string(QV_DIALOG_PNG_DIR) + "/iodev/iodev_138.png"));

  // One more than the project's stamp is enough: the sync icon has to change on any difference,
  // while the device itself still answers.
  p1->SetStamp(programStamp(unit) + 1);
  tab->Action(IDC_ID_SCAN_STATUS);
  settle();
  EXPECT_EQ(tab->SyncIcon(), IDI_IODEV_OFFLINE) << "another program";
}

TEST_F(IdentOnP1, ASilentDeviceShowsTheErrorAndItsText) {
  DialogWatch watch;
  p1->SetSilent(true);
  tab->Action(IDC_ID_SCAN_STATUS);
  settle();
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Error.");
  EXPECT_EQ(tab->OnlineIcon(), IDI_IODEV_ERROR);
  EXPECT_EQ(textOf(tab.get(), IDC_ID_ONLINE_LABEL), "Error:");
  EXPECT_TRUE(widgetOf(tab.get(), IDC_ID_SYNC_ICON)->isHidden());
  // The pane must repeat the text of the error box, so it can still be read after the box is
  // closed.
  EXPECT_EQ(textOf(tab.get(), IDC_ID_STATUS_TEXT), watch.seen()[0].text);
}

TEST_F(IdentOnP1, SendProgramUploadsAndRescans) {
  p1->SetStamp(1);  // an old program
  // The stamp the device has after an upload. The one set above does not match the project, so the
  // sync icon can turn online only if the upload took place and the tab scanned again.
  p1->SetUploadStamp(programStamp(unit));
  DialogWatch watch;
  tab->Action(IDC_ID_SEND_PROGRAM);
  settle();
  // The text after the check is built only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(watch.seen().empty()) << watch.seen().front().caption << ": " << watch.seen().front().text;
  EXPECT_EQ(p1->Log().programs, 1);
  EXPECT_TRUE(tab->Active());
  EXPECT_EQ(tab->SyncIcon(), IDI_IODEV_ONLINE) << "rescanned: the project's program runs";
  EXPECT_NE(textOf(tab.get(), IDC_ID_STATUS_TEXT).find("Device : Unit5"), std::string::npos);
}

// A formula naming a block the device does not have: the upload form shows
// the build's text where the other refusals show, and nothing reaches the
// device.
TEST_F(IdentOnP1, SendProgramOfAFormulaNamingNoBlockShowsWhyAndSendsNothing) {
  // Tint is added so that NOSUCH is the one name in the formula that cannot be found, and the
  // error text can be compared word for word.
  unit->addBlock(CountedPtr<FncBlkDef>(new AVFncBlkDef("Tint")));
  CountedPtr<FncBlkDef> fx(new FXFncBlkDef("FX1"));
  static_cast<FXFncBlkDef*>(fx.get())->setExpression("Tint+NOSUCH*2");
  unit->addBlock(fx);
  p1->SetStamp(1);  // an old program
  p1->SetUploadStamp(programStamp(unit));  // a device that would take this one
  std::string text;
  // The form is looked up first, as this condition is also asked while no upload form is open.
  const auto errorShown = [] {
    Form* f = openForm(IDD_STARTING_UPLOAD);
    return f != nullptr && !widgetOf(f, IDC_XFER_ERROR)->isHidden();
  };
  // Set up before the button is pressed, so it is in place when the form opens. It copies the
  // error text and closes the form, after which the text could no longer be read.
  once(errorShown, [&] {
    Form* f = openForm(IDD_STARTING_UPLOAD);
    text = textOf(f, IDC_XFER_ERROR);
    EXPECT_TRUE(renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/iodev/upload_build_error.png"));
    press(f, IDC_XFER_CLOSE);
  });
  press(tab.get(), IDC_ID_SEND_PROGRAM);
  settle();
  EXPECT_EQ(text, "Error:No block NOSUCH in device Unit, read by block FX1, Uploading page 0 of 0.");
  EXPECT_EQ(p1->Log().programs, 0) << "nothing was uploaded";
  EXPECT_EQ(openForm(IDD_STARTING_UPLOAD), nullptr);
}

TEST_F(IdentOnP1, ApplyChangeMovesTheDeviceToTheProjectAddress) {
  DialogWatch watch;
  edit(IDC_ID_ADDRESS)->selectAll();
  edit(IDC_ID_ADDRESS)->setFocus();
  // Each key is applied as it is typed, so the project's device goes from 5 to 7 and then to 78.
  // The previous address must stay 5 throughout, because the device on the line has heard of
  // neither.
  QTest::keyClicks(edit(IDC_ID_ADDRESS), "78");  // 7, then 78, both free
  settle();
  EXPECT_EQ(unit->getAddress(), 78);
  EXPECT_EQ(tab->PreviousAddress(), 5) << "where the device still answers";
  EXPECT_EQ(textOf(tab.get(), IDC_ID_APPLY_CHANGE), "Set to ( 78 )");
  EXPECT_EQ(textOf(tab.get(), IDC_ID_PREV_ADDRESS), "5");
  tab->Action(IDC_ID_APPLY_CHANGE);
  settle();
  EXPECT_TRUE(watch.seen().empty());
  EXPECT_EQ(p1->Log().addressChanges, 1);
  EXPECT_EQ(devices.Find(78), p1);
  EXPECT_EQ(devices.Find(5), nullptr);
  // Once the device has taken the new address, that is where it answers, so the next change has to
  // start from 78.
  EXPECT_EQ(tab->PreviousAddress(), 78);
}

TEST_F(IdentOnP1, ApplyChangeSendsNothingFromTheBroadcastOrTheSameAddress) {
  DialogWatch watch;
  // Address 0 is the Modbus broadcast, which no single device answers, so it cannot be the address
  // to move a device from.
  edit(IDC_ID_PREV_ADDRESS)->setText("0");
  settle();
  tab->Action(IDC_ID_APPLY_CHANGE);
  edit(IDC_ID_PREV_ADDRESS)->setText("5");
  settle();
  tab->Action(IDC_ID_APPLY_CHANGE);  // already there
  // Past 247, the highest Modbus unit address. Like the two cases before it, it is dropped without
  // a message and without a request.
  edit(IDC_ID_PREV_ADDRESS)->setText("300");
  settle();
  tab->Action(IDC_ID_APPLY_CHANGE);
  settle();
  EXPECT_EQ(p1->Log().addressChanges, 0);
  EXPECT_TRUE(watch.seen().empty());
}

TEST_F(IdentOnP1, AHexFileWithoutTheModelsTextAsksFirst) {
  ScratchFolder folder("qviodev");
  folder.write("other_board.hex", hexFileText());
  DialogWatch watch;
  // Both answers are queued before the action: the file for the chooser, and No for the question
  // that a name without the model's text brings up.
  watch.answer(IDD_YES_NO_CANCEL, IDC_DLG_SKIP_DEVICE);  // No
  platform::ui::queueChooserAnswer(folder.file("other_board.hex"));
  tab->Action(IDC_ID_FIRMWARE);
  settle();
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Device Hex miss-match");
  EXPECT_NE(watch.seen()[0].text.find("Continue Dev(5) flashing with"), std::string::npos) << watch.seen()[0].text;
  EXPECT_EQ(p1->Log().flashEnds, 0);
  // The loader must not be entered before the question is answered, or a No would leave the device
  // out of its normal program.
  EXPECT_EQ(p1->Log().ispEntries, 0);
}

// The heights of the runs of rows that hold ink (a pixel darker than mid
// grey) in a picture, top to bottom: a text's lines as drawn.
std::vector<int> inkLines(const QImage& picture) {
  // A row counts as ink at its first dark pixel, which ends the inner loop. With ink in rows 2 to
  // 4 and 8 to 9, the run is closed at rows 5 and 10 and the result is 3, 2.
  std::vector<int> lines;
  int run = 0;
  for (int y = 0; y < picture.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < picture.width() && !ink; ++x) ink = qGray(picture.pixel(x, y)) < 128;
    if (ink) {
      ++run;
    } else if (run > 0) {
      lines.push_back(run);
      run = 0;
    }
  }
  // A run that reaches the bottom edge has no empty row after it to close it, so it is added here.
  if (run > 0) lines.push_back(run);
  return lines;
}

// The question asks for the default font size: its text is drawn as high
// as the question form's own font, line by line, a person can read it.
TEST_F(IdentOnP1, TheHexMismatchQuestionIsDrawnAtTheDialogFontsHeight) {
  ScratchFolder folder("qviodev");
  folder.write("other_board.hex", hexFileText());
  std::vector<int> lines;
  int capHeight = 0, lineHeight = 0;
  // The measuring is done while the question is open, as its widgets can be grabbed only until the
  // answer is pressed. The font is taken from the form itself, so the limits follow the platform's
  // dialog font.
  whenShown(IDD_YES_NO_CANCEL, [&](Form* f) {
    EXPECT_TRUE(renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/iodev/device_hex_mismatch.png"));
    const QFontMetrics dialog(f->Intl()->Window()->font());
    capHeight = dialog.capHeight();
    lineHeight = dialog.height();
    lines = inkLines(widgetOf(f, IDC_DLG_MESSAGE)->grab().toImage());
    press(f, IDC_DLG_SKIP_DEVICE);  // No
  });
  platform::ui::queueChooserAnswer(folder.file("other_board.hex"));
  tab->Action(IDC_ID_FIRMWARE);
  settle();
  ASSERT_GE(lines.size(), 2u) << "the mismatch and the question, each on its line";
  for (int height : lines) {
    // A line with a capital or a tall letter has ink at least as high as a capital. The upper
    // limit, the font's line height and one pixel more, catches text drawn too large as well as
    // two lines run together.
    EXPECT_GE(height, capHeight) << "a line drawn lower than the dialog font's capitals";
    EXPECT_LE(height, lineHeight + 1) << "a line drawn higher than the dialog font's lines";
  }
  EXPECT_EQ(p1->Log().ispEntries, 0);
}

TEST_F(IdentOnP1, AHexFileWithTheModelsTextInAnyCaseFlashesAtOnce) {
  ScratchFolder folder("qviodev");
  // Differs from the list's hwcNETDEV_PC in case and has more text after it, so this passes only
  // if the search ignores case and accepts a part of the name.
  folder.write("HWCNetDev_pc_v2.hex", hexFileText());
  DialogWatch watch;
  platform::ui::queueChooserAnswer(folder.file("HWCNetDev_pc_v2.hex"));
  tab->Action(IDC_ID_FIRMWARE);
  settle();
  // Turns any box that came up into a failure showing its caption and text, which says more than a
  // wrong count would.
  for (const auto& s : watch.seen()) ADD_FAILURE() << s.caption << ": " << s.text;
  EXPECT_EQ(p1->Log().flashEnds, 1);
  EXPECT_GE(p1->Log().flashWrites, 1);
  EXPECT_TRUE(tab->Active());
}

TEST_F(IdentOnP1, AnUnreadableHexFileIsAHexFileError) {
  ScratchFolder folder("qviodev");
  // The name carries the model's text, so no mismatch question comes first and the one box seen is
  // about the file's content.
  folder.write("hwcNETDEV_PC.hex", "not a hex file\n");
  DialogWatch watch;
  platform::ui::queueChooserAnswer(folder.file("hwcNETDEV_PC.hex"));
  tab->Action(IDC_ID_FIRMWARE);
  settle();
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, " Hex File Error");
  EXPECT_EQ(p1->Log().ispEntries, 0);
}

// A device left in its boot loader (a flash stopped during its pages)
// answers nothing but the loader: the tab's firmware update, which enters
// the loader without reading the model first, flashes it.
TEST_F(IdentOnP1, ADeviceLeftInItsBootLoaderIsFlashedFromTheTab) {
  const uint8_t enterLoader[] = {0x06, 0x00, 0x10, 0x00, 0x7F};
  std::vector<uint8_t> echo;
  // Sent to the emulated device directly, not through the tab. The check after it makes sure the
  // device really is in its loader, or the test would only repeat an ordinary flash.
  ASSERT_TRUE(p1->Serve(enterLoader, static_cast<int>(sizeof enterLoader), echo));
  ASSERT_TRUE(p1->InBootLoader());
  ScratchFolder folder("qviodev");
  folder.write("hwcNETDEV_PC.hex", hexFileText());
  DialogWatch watch;
  platform::ui::queueChooserAnswer(folder.file("hwcNETDEV_PC.hex"));
  tab->Action(IDC_ID_FIRMWARE);
  settle();
  for (const auto& s : watch.seen()) ADD_FAILURE() << s.caption << ": " << s.text;
  EXPECT_EQ(p1->Log().flashEnds, 1);
  EXPECT_FALSE(p1->InBootLoader());
  // The file holds the values 1 to 16 from address 0, so offset 15 must hold 16: the last byte of
  // the record was written.
  EXPECT_EQ(p1->Flash()[15], 16);
}

// The hostile set through the tab's firmware update, as a person picks the
// file: each file the reader refuses is a HEX file error with its text
// before the device hears of it. (The files the reader takes, the two
// images past 64 KB and gpasm's PIC18 program, are the controller job's to
// write: it numbers its pages; the comm's job tests flash them.)
TEST_F(IdentOnP1, TheHostileSetIsAHexFileErrorBeforeTheDeviceHearsOfIt) {
  ScratchFolder folder("qviodev");
  const std::vector<uint8_t> flashBefore = p1->Flash();
  for (const HostileHexFile& f : hostileHexFiles()) {
    // An empty reader text marks a file that the reader accepts, and those are left out here.
    if (f.reader.empty()) continue;
    folder.write("hwcNETDEV_PC.hex", f.text);
    // A new watch for each file, so the count of one box is this file's alone. The file is written
    // under the same name each time, one that has the model's text, so no mismatch question comes
    // up.
    DialogWatch watch;
    platform::ui::queueChooserAnswer(folder.file("hwcNETDEV_PC.hex"));
    tab->Action(IDC_ID_FIRMWARE);
    settle();
    ASSERT_EQ(watch.seen().size(), 1u) << f.what;
    EXPECT_EQ(watch.seen()[0].caption, " Hex File Error") << f.what;
    EXPECT_EQ(watch.seen()[0].text, f.reader) << f.what;
  }
  EXPECT_EQ(p1->Log().ispEntries, 0);
  EXPECT_EQ(p1->Log().erases, 0);
  EXPECT_EQ(p1->Log().flashWrites, 0);
  // The whole flash is compared besides the counters, so a change that no counter recorded would
  // show too.
  EXPECT_EQ(p1->Flash(), flashBefore);
  EXPECT_TRUE(tab->Active());
}

namespace {

// The same tab over the fake project and PaneRuntime, for rules that need no device on the line:
// what is enabled, what is stored, and what the runtime is asked.
class IdentTab : public PaneFixture {
 protected:
  std::unique_ptr<IODEVIdent> tab;
  void SetUp() override {
    PaneFixture::SetUp();
    tab = std::make_unique<IODEVIdent>(host.get());
  }
  void TearDown() override {
    tab.reset();
    PaneFixture::TearDown();
  }
  void showOn(DeviceDef* d) {
    tab->setCord(cordOf(d));
    tab->place(0, 0, 900, 600);
    settle();
  }
  bool enabled(int id) { return widgetOf(tab.get(), id)->isEnabled(); }
  QLineEdit* edit(int id) { return qobject_cast<QLineEdit*>(widgetOf(tab.get(), id)); }
};

}  // namespace

TEST_F(IdentTab, ClockAndBaudRateFollowTheDeviceType) {
  struct Row {
    int32_t type;
    bool clock, baud;
  } rows[] = {{14, true, false}, {15, true, false}, {16, false, false}, {17, true, false}, {18, true, false},
              {19, true, true},  {20, true, true},  {21, true, false},  {22, true, true},  {8, false, false}};
  // The ten rows take addresses 20 to 29, clear of Dev1 at 5 and Dev2 at 6.
  int address = 20;
  for (const Row& r : rows) {
    DeviceDef* d = addDevice(*comm, r.type, ("T" + std::to_string(r.type)).c_str(), address++, {});
    showOn(d);
    EXPECT_EQ(enabled(IDC_ID_SET_CLOCK), r.clock) << "type " << r.type;
    EXPECT_EQ(enabled(IDC_ID_SET_BAUD), r.baud) << "type " << r.type;
    EXPECT_TRUE(enabled(IDC_ID_FIRMWARE));
  }
  // With no device the buttons go off, firmware included, although that one was on for every type
  // above.
  showOn(nullptr);
  EXPECT_FALSE(enabled(IDC_ID_SET_CLOCK));
  EXPECT_FALSE(enabled(IDC_ID_FIRMWARE));
  EXPECT_EQ(textOf(tab.get(), IDC_ID_APPLY_CHANGE), "Set to ( 1 )");
}

TEST_F(IdentTab, AnAddressTakenOnTheWayRaisesTheClashAndPutsTheAddressBack) {
  addDevice(*comm, 14, "One", 1, {});
  showOn(dev1);
  DialogWatch watch;
  edit(IDC_ID_ADDRESS)->selectAll();
  edit(IDC_ID_ADDRESS)->setFocus();
  // The 5 was selected, so the key replaces it and the address reads 1, which is taken. A person
  // on the way to 12 would meet the same clash, since every key is applied.
  QTest::keyClick(edit(IDC_ID_ADDRESS), Qt::Key_1);
  settle();
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Device address already exists");
  EXPECT_EQ(watch.seen()[0].text, "A device with address (1) already exists.");
  EXPECT_EQ(edit(IDC_ID_ADDRESS)->text().toStdString(), "5");
  EXPECT_EQ(dev1->getAddress(), 5);
  // The other device's address (6) and the controller's own are refused too;
  // a text that is no unit address stays in the edit only.
  for (const char* text : {"6", "", "0", "248", "x"}) {
    edit(IDC_ID_ADDRESS)->setText(text);
    settle();
    EXPECT_EQ(dev1->getAddress(), 5) << '"' << text << '"';
  }
  // One box for the typed 1 and one for 6, which Dev2 has. The empty text, 0, 248 and x lie
  // outside 1 to 247 or are no number, and raise none.
  EXPECT_EQ(watch.seen().size(), 2u);
}

TEST_F(IdentTab, ThePasswordIsMaskedAndNeverLogged) {
  showOn(dev1);
  // Capturing starts before the first key, as the tab handles each one and any of them could write
  // a line.
  LogCapture log;
  ASSERT_EQ(edit(IDC_ID_PASSWORD)->echoMode(), QLineEdit::Password);
  edit(IDC_ID_PASSWORD)->setFocus();
  QTest::keyClicks(edit(IDC_ID_PASSWORD), "Zq7secret");
  settle();
  // Shows that the typed text did arrive; without this the search of the log could pass simply
  // because nothing was entered.
  EXPECT_STREQ(dev1->getPassword(), "Zq7secret");
  for (const std::string& line : log->Lines()) EXPECT_EQ(line.find("Zq7secret"), std::string::npos) << line;
}

TEST_F(IdentTab, TheStatusIconIsAskedEvery21stTickAndNotOffline) {
  showOn(dev1);
  // The form's own timer may have ticked while the tab showed (a busy
  // machine shows it slowly): the next status call comes within 21 polls,
  // and the count starts after it.
  const int shown = runtime->statusCalls;
  for (int i = 0; i < 21 && runtime->statusCalls == shown; ++i) tab->statusPoll();
  ASSERT_EQ(runtime->statusCalls, shown + 1);
  const int before = runtime->statusCalls;
  // The loop above ended right on a status call, so the count starts afresh: 20 polls ask nothing
  // and the 21st asks once.
  for (int i = 0; i < 20; ++i) tab->statusPoll();
  EXPECT_EQ(runtime->statusCalls, before);
  tab->statusPoll();
  EXPECT_EQ(runtime->statusCalls, before + 1);
  runtime->offline = true;
  // 42 polls are two full rounds, so a call would have been due whatever the count stood at.
  for (int i = 0; i < 42; ++i) tab->statusPoll();
  EXPECT_EQ(runtime->statusCalls, before + 1);
  runtime->offline = false;
  runtime->statusCode = kRtNotFound;  // the device is gone: the poll stops
  // One call falls within these 21 polls and answers that the device is not found, which ends the
  // polling. The 42 polls after it add nothing, so the total is before + 2.
  for (int i = 0; i < 21; ++i) tab->statusPoll();
  EXPECT_FALSE(tab->Active());
  for (int i = 0; i < 42; ++i) tab->statusPoll();
  EXPECT_EQ(runtime->statusCalls, before + 2);
}

TEST_F(IdentTab, SetClockSetBaudRateAndSetOpenTheirDialogs) {
  // Type 20 is one of the types with both the clock and the baud rate button enabled, so one
  // device serves all three dialogs.
  DeviceDef* d = addDevice(*comm, 20, "T20", 30, {});
  d->setPassword("old");
  showOn(d);
  DialogWatch watch;  // the fake runtime's refusals
  int opened = 0;
  // The handlers for all three dialogs are in place before the first action. Each one counts its
  // dialog and leaves it with Escape, so opened reaches 3 only if every dialog came up.
  for (int tpl : {IDD_DEVICE_DATETIME, IDD_SET_BAUDRATE, IDD_SET_PASSWORD}) {
    whenShown(tpl, [&opened](Form* f) {
      ++opened;
      QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape);
    });
  }
  tab->Action(IDC_ID_SET_CLOCK);
  settle();
  tab->Action(IDC_ID_SET_BAUD);
  settle();
  tab->Action(IDC_ID_SET_PASSWORD);
  settle();
  EXPECT_EQ(opened, 3);
  EXPECT_STREQ(d->getPassword(), "old") << "cancelled: nothing sent, nothing changed";
  EXPECT_EQ(edit(IDC_ID_PASSWORD)->text().toStdString(), "old");
}

TEST_F(IdentOnP1, ResetDeviceReachesTheDevice) {
  DialogWatch watch;
  tab->Action(IDC_ID_RESET);
  settle();
  EXPECT_TRUE(watch.seen().empty());
  // Exactly one: a reset sent again after its answer would show here as two.
  EXPECT_EQ(p1->Log().resets, 1);
}

namespace {

// Non-volatile services: a read stores a list of two values, a clear fails.
struct NVMainForm : QuietMainForm {
  int reads = 0, clears = 0;
  // Does what the tab expects of a read: the list is stored on the device under the name NVInfo,
  // where the tab finds it to enable the write button and to build its caption.
  bool readNonVolatiles(ControllerRT*, DeviceDef* device, RTStatus&) override {
    ++reads;
    std::unique_ptr<NonVolatileWriter> w(CreateNonVolatileWriter());
    w->Add("SP1", 21.5f);
    w->Add("SP2", 18.0f);
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> bytes = w->Save(length);
    device->setAux("NVInfo", bytes.get(), length, 0);
    return true;
  }
  // Fails with both a false result and a status text, and it is the text that must turn up in the
  // error box.
  bool clearNonVolatiles(ControllerRT*, DeviceDef*, RTStatus& status) override {
    ++clears;
    status.Set(kRtDeviceComm, "no answer");
    return false;
  }
};

}  // namespace

TEST_F(IdentTab, NonVolatilesReadShowTheirSummaryAndAFailedClearItsText) {
  NVMainForm nv;
  setMainForm(&nv);
  showOn(dev1);
  EXPECT_FALSE(enabled(IDC_ID_WRITE_NV)) << "nothing stored yet";
  DialogWatch watch;
  tab->Action(IDC_ID_READ_NV);
  settle();
  EXPECT_EQ(nv.reads, 1);
  EXPECT_TRUE(enabled(IDC_ID_WRITE_NV));
  const std::string caption = textOf(tab.get(), IDC_ID_WRITE_NV);
  // rfind from position 0 can match only at the start, so this asks whether the caption begins
  // with that line.
  EXPECT_EQ(caption.rfind("Write Non-Volatiles\n", 0), 0u) << caption;
  EXPECT_GT(caption.size(), std::string("Write Non-Volatiles\n").size()) << "the stored list's title";
  tab->Action(IDC_ID_CLEAR_NV);
  settle();
  EXPECT_EQ(nv.clears, 1);
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Error.");
  EXPECT_EQ(watch.seen()[0].text, "no answer");
  // nv is a local and ends with this test, while the tab lives until TearDown, so the fixture's
  // main form is put back first.
  setMainForm(&mainForm);
}

TEST_F(IdentTab, TheScanModeGoesToTheDeviceAndTheRuntimeWithTheCommsStamps) {
  dev1->setScanMode(SCAN_AUTO);
  showOn(dev1);
  auto* modes = qobject_cast<QComboBox*>(widgetOf(tab.get(), IDC_ID_SCAN_MODE));
  ASSERT_NE(modes, nullptr);
  ASSERT_EQ(modes->count(), 3);
  EXPECT_EQ(modes->itemText(2).toStdString(), "OFF");
  EXPECT_EQ(modes->currentIndex(), 0);
  // The comm's stamp is read on both sides of the change: the runtime must be told the old half as
  // the one it should have and the new half as the one to take on.
  uint8_t before[16] = {};
  comm->getStamp(before);
  tab->newselect(IDC_ID_SCAN_MODE, 2, 1);
  EXPECT_EQ(dev1->getScanMode(), SCAN_OFF);
  EXPECT_EQ(runtime->scanMode, 2);
  uint8_t after[16] = {};
  comm->getStamp(after);
  EXPECT_EQ(runtime->expectedStamp, stampHalf(before, 1));
  EXPECT_EQ(runtime->newStamp, stampHalf(after, 1));
}

// The same command number is given twice and only the current tab changes in between, so the
// differing answers come from the page. The pane is a local, so it is gone before TearDown drops
// the host it was built on.
TEST_F(IdentTab, OnlyTheCurrentTabTakesMenuCommands) {
  IODEVEditor pane(host.get());
  pane.setCord(cordOf(dev1));
  pane.place(0, 0, 900, 600);
  settle();
  EXPECT_FALSE(pane.command(2142)) << "the identification tab takes no block command";
  pane.newselect(IDC_IODEV_TABS, kTabProgram, 1);
  settle();
  EXPECT_TRUE(pane.command(2142)) << "Delete Blocks reaches the program tab";
  EXPECT_EQ(dev1->countBlocks(kAllBlocksMask), 3) << "nothing was selected";
}

namespace {

// Picks every candidate it is offered, and remembers the title.
struct PickingMainForm : QuietMainForm {
  std::string title;
  size_t offered = 0;
  std::vector<DeviceDef*> chooseTargetDevices(const char* name, const std::vector<DeviceDef*>& candidates,
                                              Form*) override {
    title = name;
    offered = candidates.size();
    // Handing back all the candidates makes the tab copy to each device it offered, so a wrong
    // offer would show as a changed device.
    return candidates;
  }
};

}  // namespace

TEST_F(IdentTab, DistCopiesThePasswordToThePickedDevices) {
  PickingMainForm picker;
  setMainForm(&picker);
  DeviceDef* third = addDevice(*comm, 14, "Third", 7, {});
  dev1->setPassword("pw1");
  showOn(dev1);
  tab->Action(IDC_ID_DIST);
  EXPECT_EQ(picker.title, "Password");
  // dev2 and Third. The device the password comes from must not be offered to itself.
  EXPECT_EQ(picker.offered, 2u) << "the comm's other devices";
  EXPECT_STREQ(dev2->getPassword(), "pw1");
  EXPECT_STREQ(third->getPassword(), "pw1");
  setMainForm(&mainForm);
}

TEST_F(IdentTab, ApplyPushesTheDefinitionAndKeepsApplyOnAfterARefusal) {
  showOn(dev1);
  auto* apply = widgetOf(tab.get(), IDC_ID_APPLY);
  edit(IDC_ID_NAME)->setText("Boiler");
  settle();
  // The name goes to the project's device as it is typed; the Apply button is what pushes the
  // definition on to the runtime.
  EXPECT_STREQ(dev1->getName(), "Boiler");
  EXPECT_TRUE(apply->isEnabled());
  runtime->syncCode = kRtBusy;
  DialogWatch watch;
  tab->Action(IDC_ID_APPLY);
  settle();
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Error.");
  EXPECT_EQ(watch.seen()[0].text, "refused");
  // After a refusal the runtime still lacks the change, so the button has to stay on for another
  // try. The second press succeeds and turns it off, which makes two sync calls in all.
  EXPECT_TRUE(apply->isEnabled());
  runtime->syncCode = kRtOk;
  tab->Action(IDC_ID_APPLY);
  settle();
  EXPECT_EQ(runtime->syncCalls, 2);
  EXPECT_FALSE(apply->isEnabled());
}
