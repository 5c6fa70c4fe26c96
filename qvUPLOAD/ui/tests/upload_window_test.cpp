// The field utility's window on the whole road: a device program that the
// workbench compiles and exports, uploaded through the window to the
// emulated line and then identified; the same upload through a
// server-gateway server with its login typed into the sub-form; the log
// copied to a file through the save chooser; the device clock, the scan
// lines, the refusals of the upload and of the address change, and the
// forms that end without a run.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fieldcore/exporttext.h"
#include "testing/fixtures/exportfixture.h"
#include "commDlgs/commdlgs_ids.h"
#include "forms_src/form_item.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/deviceimage.h"
#include "model/devmodels.h"
#include "platform/datadir.h"
#include "platform/ui/uiwindow.h"
#include "qvUPLOAD/nvdump.h"
#include "fieldcore/progfile.h"
#include "testing/runtime/srvgwrelay.h"
#include "qvUPLOAD/ui/tests/upload_window_fixture.h"
#include "qvUPLOAD/upload_ids.h"
#include "testing/forms/formdriver.h"

namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The newest open form of the template, if any.
Form* newestForm(int tpl) {
  for (int i = theFormApp.Count() - 1; i >= 0; --i)
    if (theFormApp.At(i)->TemplateId() == tpl) return theFormApp.At(i)->Owner();
  return nullptr;
}

// Every text a control of a template's forms shows while the watch lives.
// A form can set its last text and close before the next poll, so the
// text is read once more as the form's window hides.
class TextWatch : public QObject {
 public:
  TextWatch(int tpl, int id) : id_(id) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this, tpl] {
      Form* f = newestForm(tpl);
      if (f == nullptr) return;
      // Installing again only moves the filter to the front.
      if (platform::ui::UiWindow* w = f->Intl()->Window()) w->installEventFilter(this);
      note(textOf(f, id_));
    });
    timer_.start();
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide)
      if (const auto* c = static_cast<platform::ui::UiWindow*>(o)->control(id_)) note(controlText(*c));
    return false;
  }
  std::vector<std::string> texts;

 private:
  void note(const std::string& t) {
    if (texts.empty() || texts.back() != t) texts.push_back(t);
  }
  int id_;
  QTimer timer_;
};

// Answers the save chooser of the window: records its filters, then
// chooses the path (empty: Cancel).
class SaveChooserAnswer {
 public:
  explicit SaveChooserAnswer(std::string path) : path_(std::move(path)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dlg == nullptr) return;
      timer_.stop();
      for (const QString& f : dlg->nameFilters()) filters.push_back(f.toStdString());
      if (path_.empty()) {
        dlg->reject();
        return;
      }
      dlg->selectFile(QString::fromStdString(path_));
      static_cast<QDialog*>(dlg)->accept();
    });
    timer_.start();
  }
  std::vector<std::string> filters;

 private:
  std::string path_;
  QTimer timer_;
};

// Types a text into an edit of a form, replacing what it held.
void typeInto(Form* f, int id, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(widgetOf(f, id));
  ASSERT_NE(edit, nullptr) << id;
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, text);
}

// A window's place: left, top, width, height.
struct Place {
  int x = -1, y = -1, w = -1, h = -1;
};
Place placeOf(Form* f) { return {f->ItemLeft(0), f->ItemTop(0), f->ItemWidth(0), f->ItemHeight(0)}; }

// What the next error dialog says and where it stands; it is closed with
// "Ok". Shared, so a dialog that comes late writes into nothing freed.
struct ErrorSeen {
  std::string text;
  Place place;
};
std::shared_ptr<ErrorSeen> errorWhenShown() {
  auto seen = std::make_shared<ErrorSeen>();
  whenShown(IDD_UPLOAD_ERROR, [seen](Form* f) {
    seen->text = textOf(f, IDC_UP_ERROR_TEXT);
    seen->place = placeOf(f);
    press(f, 2);
  });
  return seen;
}

TEST_F(UploadFormsTest, CopyToFileWritesTheLogThroughTheSaveChooser) {
  WriteSettings("abc", "");
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_ERROR, 2);
  main->Action(IDC_UP_RESET);
  const std::string log = main->logText();
  ASSERT_NE(log.find("No valid device address specified.\r\n"), std::string::npos) << log;

  struct Case {
    const char* chosen;
    const char* written;
  };
  const Case cases[] = {{"copy", "copy.txt"}, {"copy.log", "copy.log"}};
  for (const Case& c : cases) {
    SaveChooserAnswer answer(folder_.file(c.chosen));
    press(main.get(), IDC_UP_COPY);
    ASSERT_FALSE(answer.filters.empty()) << c.chosen;
    EXPECT_EQ(answer.filters.front().rfind("Text Files (*.TXT)", 0), 0u) << answer.filters.front();
    EXPECT_EQ(fileBytes(folder_.file(c.written)), log) << c.written;
  }
  {
    SaveChooserAnswer cancel("");
    press(main.get(), IDC_UP_COPY);
    EXPECT_FALSE(cancel.filters.empty());
  }
  // A folder that is not there: the error dialog names the file.
  auto error = errorWhenShown();
  const std::string gone = folder_.file("gone/copy.txt");
  SaveChooserAnswer answer(gone);
  press(main.get(), IDC_UP_COPY);
  EXPECT_EQ(error->text.rfind(gone + ": ", 0), 0u) << error->text;
  EXPECT_EQ(main->logText(), log) << "the copy leaves the log as it was";
}

// Chooses the server-gateway method on the window and types the server's
// place and the account into its sub-form.
void serverGatewayTyped(UPLOADMainForm* main, int port, const char* password) {
  press(main, IDC_UP_SERVER);
  auto typed = std::make_shared<bool>(false);
  whenShown(IDD_COMM_SERVERGATEWAY, [typed, port, account = std::string(password)](Form* f) {
    typeInto(f, IDC_COMM_HOST, "127.0.0.1");
    typeInto(f, IDC_COMM_TCP_PORT, std::to_string(port).c_str());
    typeInto(f, IDC_COMM_USER, "op");
    typeInto(f, IDC_COMM_PASSWORD, account.c_str());
    *typed = true;
  });
  for (int i = 0; i < 400 && !*typed; ++i) QTest::qWait(5);
  ASSERT_TRUE(*typed);
}

TEST_F(UploadFormsTest, UploadsThroughTheServerGatewayAfterTheLoginTypedIntoTheWindow) {
  EmuDevice& dev = Device(3);
  ServerGatewayRelay relay(line_.path(), "op", "Gw-s3cret");
  ASSERT_TRUE(relay.started());
  const std::vector<uint8_t> image = uploadfix::image(130, 12);
  WriteSettings("3", Program(image));
  auto main = Open();

  // A wrong password: the device is never reached.
  serverGatewayTyped(main.get(), relay.port(), "Gw-wrong");
  pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
  auto error = errorWhenShown();
  main->Action(IDC_UP_UPLOAD);
  EXPECT_EQ(error->text, "Uploads Completed With Error(s).");
  EXPECT_NE(main->logText().find(", Getting Device Preconfig"), std::string::npos) << main->logText();
  EXPECT_EQ(dev.Log().uploadPages, 0);

  serverGatewayTyped(main.get(), relay.port(), "Gw-s3cret");
  // The window with the whole server-gateway sub-form in its place.
  EXPECT_TRUE(renderForm(main.get(), "dialog_png/dialog_104_server_gateway.png"));
  pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
  TextWatch pages(IDD_UPLOAD_PROG, IDC_UP_PROG_TEXT);
  main->Action(IDC_UP_UPLOAD);
  EXPECT_EQ(dev.Program(), image) << main->logText();
  ASSERT_FALSE(pages.texts.empty());
  EXPECT_EQ(pages.texts.back(), "Uploading Page 3 of 3");
  EXPECT_EQ(main->settings().commMethod, 4);

  // The password reaches neither the window's log nor its file.
  main->Action(2);
  const std::string shown = main->logText();
  EXPECT_EQ(shown.find("Gw-"), std::string::npos) << shown;
  const std::string logs = platform::dataFolder() + "LOGS";
  for (const auto& entry : std::filesystem::directory_iterator(logs))
    EXPECT_EQ(fileBytes(entry.path().string()).find("Gw-"), std::string::npos) << entry.path();
}

// The port box takes a device path typed over the name it shows; the scan
// then runs on that line, and the path is there at the next start.
TEST_F(UploadFormsTest, APathTypedIntoThePortBoxIsTheLineTheScanRunsOn) {
  Device(3);
  WriteSettings("3", "", "COM1");
  {
    auto main = Open();
    auto typed = std::make_shared<bool>(false);
    whenShown(IDD_COMM_SERIAL, [typed, path = line_.path()](Form* f) {
      auto* box = qobject_cast<QComboBox*>(widgetOf(f, IDC_UP_COMM_PORT));
      ASSERT_NE(box, nullptr);
      box->setFocus();
      // The keys go where the box sends its focus, as they do on the screen.
      QWidget* keys = box->focusProxy() != nullptr ? box->focusProxy() : box;
      QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(keys, path.c_str());
      *typed = true;
    });
    for (int i = 0; i < 400 && !*typed; ++i) QTest::qWait(5);
    ASSERT_TRUE(*typed);
    press(main.get(), IDC_UP_SCAN);
    const std::string log = main->logText();
    EXPECT_NE(log.find("Scanning Devices(3) from " + line_.path() + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Device(3) \t"), std::string::npos) << log;
    main->Action(2);
  }
  auto again = Open();
  EXPECT_STREQ(again->settings().comm->getPortDef()->serialPort()->getPortName(), line_.path().c_str());
}

TEST_F(UploadFormsTest, ScanLinesNameModelVersionAndProgramAndGoPastASilentAddress) {
  EmuDevice& known = Device(3);
  known.SetModel(devModelCode(19));
  known.SetVersion(4, 5);
  known.SetTexts("plant", "", "");
  EmuDevice& other = Device(4);
  other.SetModel(0xEE);  // no model of the suite
  other.SetVersion(1, 2);
  Device(6);  // 5 does not answer
  WriteSettings("3-6", "");
  auto main = Open();
  main->Action(IDC_UP_SCAN);
  const std::string log = main->logText();
  EXPECT_NE(log.find("Scanning Devices(3-6) from " + line_.path() + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Device(3) \tRovan6-V405 \tProg:plant \tS/N:0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Device(4) \tUnknown Device-V102 \tProg: \tS/N:0\r\n"), std::string::npos) << log;
  const size_t silent = log.find("Device(5) ");
  ASSERT_NE(silent, std::string::npos) << log;
  EXPECT_NE(log[silent + 10], '\t') << "the status text follows: " << log;
  EXPECT_NE(log.find("Device(6) \t", silent), std::string::npos) << log;
}

TEST_F(UploadFormsTest, UploadRefusalsThroughTheWindow) {
  EmuDevice& dev = Device(3);
  dev.RefuseUploadPage(1);
  WriteSettings("3", Program(uploadfix::image(130, 12)));
  auto main = Open();
  // Every device deselected in the chooser: nothing starts.
  whenShown(IDD_UPLOAD_CHOOSER, [](Form* f) {
    qobject_cast<QAbstractItemView*>(widgetOf(f, IDC_UP_LIST))->clearSelection();
    press(f, IDC_UP_START);
  });
  auto error = errorWhenShown();
  main->Action(IDC_UP_UPLOAD);
  EXPECT_NE(main->logText().find("No valid device address selected."), std::string::npos) << main->logText();
  EXPECT_EQ(error->text, "Upload Failed to start");
  // A path of blanks typed, then Enter (the upload button is the default).
  whenShown(IDD_UPLOAD_CHOOSER, [](Form* f) {
    typeInto(f, IDC_UP_PATH, " ,");
    QTest::keyClick(widgetOf(f, IDC_UP_PATH), Qt::Key_Return);
  });
  error = errorWhenShown();
  main->Action(IDC_UP_UPLOAD);
  EXPECT_NE(main->logText().find("No valid hex file selected."), std::string::npos) << main->logText();
  EXPECT_EQ(error->text, "Upload Failed to start");
  EXPECT_EQ(dev.Log().uploadPages, 0);
  WriteSettings("3", Program(uploadfix::image(130, 12)));
  main = Open();
  // A page the device refuses ends that device's upload with its number.
  pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
  error = errorWhenShown();
  main->Action(IDC_UP_UPLOAD);
  EXPECT_NE(main->logText().find("Send Program error: Error:"), std::string::npos) << main->logText();
  EXPECT_NE(main->logText().find(", Sending QV Program Page 1 of 3"), std::string::npos) << main->logText();
  EXPECT_EQ(error->text, "Uploads Completed With Error(s).");
}

TEST_F(UploadFormsTest, ApplyAddressRefusesAddressesOutsideTheUnitRange) {
  EmuDevice& dev = Device(6);
  WriteSettings("6,9", "");
  auto main = Open();
  std::vector<std::string> said;
  whenShown(IDD_UPLOAD_BAUD, [&said](Form* f) {
    // The new address is dev(6), the first listed.
    for (const char* current : {"", "0", "248", "6"}) {
      auto* edit = qobject_cast<QLineEdit*>(widgetOf(f, IDC_UP_ADDR_CURRENT));
      edit->setFocus();
      edit->clear();
      QTest::keyClicks(edit, current);
      auto error = errorWhenShown();
      press(f, IDC_UP_ADDR_APPLY);
      said.push_back(error->text);
    }
    press(f, 2);
  });
  main->Action(IDC_UP_SETBAUD);
  EXPECT_EQ(said, std::vector<std::string>(4, "Invaid device address."));
  EXPECT_EQ(dev.Log().addressChanges, 0);
  EXPECT_EQ(dev.Address(), 6);
}

struct NoRunCase {
  const char* name;
  int command, form;
  void (*act)(Form*);
  bool aborted;  // "Operation Aborted" logged
};

const NoRunCase kNoRuns[] = {
    {"ReadFormCancelledBeforeARun", IDC_UP_READNV, IDD_UPLOAD_READNV, [](Form* f) { press(f, 2); }, true},
    {"EveryDeviceDeselected", IDC_UP_RESET, IDD_UPLOAD_RESET,
     [](Form* f) {
       qobject_cast<QAbstractItemView*>(widgetOf(f, IDC_UP_LIST))->clearSelection();
       press(f, IDC_UP_START);
     },
     false},
};

class UploadNoRunTest : public UploadFormsTest, public ::testing::WithParamInterface<NoRunCase> {};

// Nothing is sent and no error is reported (an error dialog would hold the
// command).
TEST_P(UploadNoRunTest, EndsWithoutTouchingADevice) {
  const NoRunCase& c = GetParam();
  EmuDevice& dev = Device(3);
  WriteSettings("3", "");
  auto main = Open();
  whenShown(c.form, c.act);
  main->Action(c.command);
  EXPECT_EQ(main->logText().find("Operation Aborted") != std::string::npos, c.aborted) << main->logText();
  EXPECT_EQ(main->logText().find(":E:"), std::string::npos) << main->logText();
  EXPECT_EQ(dev.Log().resets + dev.Log().devScans, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, UploadNoRunTest, ::testing::ValuesIn(kNoRuns),
                         [](const ::testing::TestParamInfo<NoRunCase>& i) { return std::string(i.param.name); });

TEST_F(UploadFormsTest, AddressesTypedThenTheCloseBoxAreThereAtTheNextStart) {
  WriteSettings("1", "");
  {
    auto main = Open();
    typeInto(main.get(), IDC_UP_ADDRESSES, "4,5-6");
    main->Intl()->Window()->close();  // the close box saves and closes
    EXPECT_FALSE(theFormApp.Contains(main->Intl()));
  }
  auto again = Open();
  EXPECT_STREQ(again->settings().address, "4,5-6");
  EXPECT_EQ(textOf(again.get(), IDC_UP_ADDRESSES), "4,5-6");
}

// Escape first closes the port list of the sub-form; then, in the sub-form,
// it is the window's hidden Cancel: the settings are saved, the window closes.
TEST_F(UploadFormsTest, EscapeClosesAnOpenListThenSavesAndClosesTheWindow) {
  WriteSettings("1", "");
  {
    auto main = Open();
    typeInto(main.get(), IDC_UP_ADDRESSES, "4,5-6");
    Form* serial = openForm(IDD_COMM_SERIAL);
    ASSERT_NE(serial, nullptr);
    EXPECT_TRUE(listOpenedAndEscaped(serial, IDC_UP_COMM_PORT));
    EXPECT_TRUE(theFormApp.Contains(main->Intl()));
    EXPECT_EQ(fileBytes(settingsPath_).find("4,5-6"), std::string::npos) << "nothing saved yet";
    QTest::keyClick(widgetOf(serial, IDC_UP_COMM_PORT), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(theFormApp.Contains(main->Intl()));
  }
  auto again = Open();
  EXPECT_STREQ(again->settings().address, "4,5-6");
}

TEST_F(UploadFormsTest, TheAddressEditHintsAtItsForm) {
  WriteSettings("", "");
  auto main = Open();
  auto* edit = qobject_cast<QLineEdit*>(widgetOf(main.get(), IDC_UP_ADDRESSES));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->placeholderText().toStdString(), "Enter Modbus device addresses. For example: 1,3,5-12");
}

TEST_F(UploadFormsTest, AnotherDevicesDumpWritesNothing) {
  std::vector<EmuBlock> blocks;
  std::vector<uploadfix::Block> program;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back({i < 2, false});
    program.push_back({i < 2, true});
  }
  EmuDevice& source = Device(7);
  EmuDevice& other = Device(8);
  source.SetBlocks(blocks);
  other.SetBlocks(blocks);
  source.SetStamp(0x2222222211111111ull);  // the program's times
  other.SetStamp(0x2222222211111112ull);
  source.SetValue(3, 42.5f);
  other.SetValue(3, 1.5f);
  const std::string path = Program(uploadfix::programImage(program));
  WriteSettings("7", path);
  auto main = Open();
  pressWhenShown(IDD_UPLOAD_READNV, IDC_UP_START);
  main->Action(IDC_UP_READNV);
  const std::string dumpPath = platform::dataFolder() + kNvDumpName;
  EXPECT_EQ(std::filesystem::file_size(dumpPath), 5024u);
  // The write button names the dump's time, after the read and at start.
  const std::regex stamped("Write Non-Volatiles\n\\d{1,2}-[A-Z][a-z]{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} [AP]M");
  EXPECT_TRUE(std::regex_match(textOf(main.get(), IDC_UP_WRITENV), stamped)) << textOf(main.get(), IDC_UP_WRITENV);

  main.reset();
  WriteSettings("8", path);
  main = Open();
  EXPECT_TRUE(std::regex_match(textOf(main.get(), IDC_UP_WRITENV), stamped)) << textOf(main.get(), IDC_UP_WRITENV);
  pressWhenShown(IDD_UPLOAD_WRITENV, IDC_UP_START);
  auto error = errorWhenShown();
  main->Action(IDC_UP_WRITENV);
  EXPECT_NE(main->logText().find("Write NV Error - Wrong Device ID in file(" + path + ")"), std::string::npos)
      << main->logText();
  EXPECT_EQ(other.Value(3), 1.5f);
  EXPECT_EQ(error->text, "WriteNV Device Completed With Error(s).");
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The device's stamp as its definition keeps it: the program and
// configuration times.
uint64_t definitionStamp(DeviceDef* d) {
  uint8_t s[16];
  d->getStamp(s);
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | s[8 + i];
  return v;
}

TEST_F(UploadFormsTest, TheWorkbenchsExportUploadsToTheLineAndTheDeviceRunsIt) {
  // The workbench compiles the fixture device and writes its "_PROG.txt".
  CountedPtr<DeviceDef> def = exportFixtureDevice();
  // The export fixture's block past the Modbus range would not compile.
  for (int32_t i = 0; i < def->countBlocks(kAllBlocksMask); ++i) {
    CountedPtr<FncBlkDef> b = def->getBlockAt(i);
    if (b.isSet() && b->reg > 65536) b->reg = kUnsetRegister;
  }
  // A short password, as a device keeps it: only the one that holds it takes the program.
  def->setPassword("Dev0");
  char compileError[256] = {};
  std::unique_ptr<HwProgBuf> compiled(compileDeviceImage("plant", def.get(), 0, def->getPassword(), compileError));
  ASSERT_NE(compiled, nullptr) << compileError;
  const std::string path = folder_.file(proposedProgramName("plant", def.get()));
  char exportError[kExportErrorSize] = {};
  ASSERT_TRUE(writeProgramText(path.c_str(), compiled->data(), compiled->size(), exportError)) << exportError;
  std::vector<uint8_t> exported;
  ASSERT_EQ(readProgramFile(path.c_str(), exported), ProgFileStatus::kOk);
  const int format = compiled->formatNumber();
  const int pages = (static_cast<int>(exported.size()) + 63) / 64;
  ASSERT_GT(pages, 1);

  // Device 3 takes it; 4 runs newer firmware, 5 has another password.
  EmuDevice& target = Device(3, static_cast<uint8_t>(format), "Dev0");
  target.SetUploadStamp(definitionStamp(def.get()));
  EmuDevice& newer = Device(4, static_cast<uint8_t>(format + 1), "Dev0");
  EmuDevice& locked = Device(5, static_cast<uint8_t>(format), "Oth1");
  WriteSettings("3-5", path);
  auto main = Open();
  // Room above the window: the page form stands above the Upload button, and
  // a form is kept whole on the screen.
  main->MoveTo(40, 300);
  pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
  auto error = errorWhenShown();
  auto progPlace = std::make_shared<Place>();
  whenShown(IDD_UPLOAD_PROG, [progPlace](Form* f) { *progPlace = placeOf(f); });
  TextWatch texts(IDD_UPLOAD_PROG, IDC_UP_PROG_TEXT);
  main->Action(IDC_UP_UPLOAD);

  const std::string log = main->logText();
  EXPECT_EQ(target.Program(), exported) << log;
  EXPECT_EQ(target.Log().programs, 1);
  ASSERT_FALSE(texts.texts.empty());
  EXPECT_EQ(texts.texts.back(), "Uploading Page " + std::to_string(pages) + " of " + std::to_string(pages));
  char refused[128];
  std::snprintf(refused, sizeof refused, "Program File(V%d) not compatible with device firmware(V%d).", format,
                format + 1);
  EXPECT_NE(log.find(refused), std::string::npos) << log;
  EXPECT_NE(log.find("Device is password protected."), std::string::npos) << log;
  EXPECT_EQ(newer.Log().uploadPages, 0);
  EXPECT_EQ(locked.Log().uploadPages, 0);
  EXPECT_EQ(error->text, "Uploads Completed With Error(s).");
  // The page form stands on the window's left edge, its bottom edge half the
  // Upload button's height above that button's top; the error dialog over
  // the window's centre.
  const Place window = placeOf(main.get());
  EXPECT_EQ(progPlace->x, window.x);
  EXPECT_EQ(progPlace->y + progPlace->h,
            window.y + main->ItemTop(IDC_UP_UPLOAD) - main->ItemHeight(IDC_UP_UPLOAD) / 2);
  const Place& dialog = error->place;
  EXPECT_EQ(dialog.x, window.x + window.w / 2 - dialog.w / 2);
  EXPECT_EQ(dialog.y, window.y + window.h / 2 - dialog.h / 2);

  // The device now identifies with the program's stamps: the dump that
  // "Read Non-Volatiles" writes carries the times of the exported program.
  pressWhenShown(IDD_UPLOAD_READNV, IDC_UP_START);
  main->Action(IDC_UP_READNV);
  NvDumpFile dump;
  ASSERT_TRUE(readNvDumpFile(platform::dataFolder() + kNvDumpName, dump)) << main->logText();
  const size_t r = static_cast<size_t>(exported[2] | exported[3] << 8);
  ASSERT_LT(r + 8, exported.size());
  EXPECT_EQ(dump.programTime, le32(exported, r));
  EXPECT_EQ(dump.configTime, le32(exported, r + 4));
  EXPECT_EQ(static_cast<uint64_t>(dump.configTime) << 32 | dump.programTime, definitionStamp(def.get()));
}

// The workbench's export cut behind any of its lines (with or without the
// line end) is no program: the upload does not start and nothing reaches
// the line.
TEST_F(UploadFormsTest, AnExportCutAtAnyLineIsRefusedAndNothingIsSent) {
  CountedPtr<DeviceDef> def = exportFixtureDevice();
  for (int32_t i = 0; i < def->countBlocks(kAllBlocksMask); ++i) {
    CountedPtr<FncBlkDef> b = def->getBlockAt(i);
    if (b.isSet() && b->reg > 65536) b->reg = kUnsetRegister;
  }
  char compileError[256] = {};
  std::unique_ptr<HwProgBuf> compiled(compileDeviceImage("plant", def.get(), 0, "", compileError));
  ASSERT_NE(compiled, nullptr) << compileError;
  const std::string whole = folder_.file("whole_PROG.txt");
  char exportError[kExportErrorSize] = {};
  ASSERT_TRUE(writeProgramText(whole.c_str(), compiled->data(), compiled->size(), exportError)) << exportError;
  std::ifstream in(whole, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> cuts;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    cuts.push_back(text.substr(0, at));
    cuts.push_back(text.substr(0, at + 2));
  }
  ASSERT_GE(cuts.size(), 4u);
  const std::string path = folder_.file("cut_PROG.txt");
  EmuDevice& dev = Device(3, static_cast<uint8_t>(compiled->formatNumber()));
  for (const std::string& cut : cuts) {
    uploadfix::writeText(path, cut);
    WriteSettings("3", path);
    auto main = Open();
    pressWhenShown(IDD_UPLOAD_CHOOSER, IDC_UP_START);
    auto error = errorWhenShown();
    main->Action(IDC_UP_UPLOAD);
    EXPECT_NE(main->logText().find("Error:Can't read QV program file " + path + ", Starting program upload"),
              std::string::npos)
        << cut.size() << "\n" << main->logText();
    EXPECT_EQ(error->text, "Upload Failed to start") << cut.size();
  }
  EXPECT_TRUE(line_.Requests().empty());
  EXPECT_EQ(dev.Log().uploadPages, 0);
}

TEST_F(UploadFormsTest, ReadDeviceClockShowsTheFullYear) {
  EmuDevice& dev = Device(4);
  dev.SetClock({0x30, 0x15, 0x09, 0x15, 0x02, 0x12, 0x24});  // 2024-12-15 09:15:30
  WriteSettings("4", "");
  auto main = Open();
  QDate date;
  QTime time;
  QFont font;
  std::string format;
  int dpi = 0;
  whenShown(IDD_UPLOAD_CLOCK, [&](Form* f) {
    press(f, IDC_UP_READ_CLOCK);
    date = qobject_cast<QCalendarWidget*>(widgetOf(f, IDC_UP_CALENDAR))->selectedDate();
    QWidget* picker = widgetOf(f, IDC_UP_TIME);
    time = qobject_cast<QDateTimeEdit*>(picker)->time();
    format = qobject_cast<QDateTimeEdit*>(picker)->displayFormat().toStdString();
    font = picker->font();
    dpi = picker->physicalDpiY();
    press(f, 2);
  });
  main->Action(IDC_UP_SETCLOCK);
  EXPECT_EQ(date, QDate(2024, 12, 15));
  EXPECT_EQ(time.toString("hh:mm:ss").toStdString(), "09:15:30");
  // The time picker shows the time of day in arial of 20 points.
  EXPECT_EQ(format, "HH:mm:ss");
  EXPECT_EQ(font.family().toStdString(), "arial");
  EXPECT_EQ(font.pixelSize(), static_cast<int>(std::lround(20.0 * dpi / 72)));
}

}  // namespace
