// The exports and the printout from the main window: the save dialog's
// proposal and folder, the files written, the error boxes, and one printed
// page in a PDF file (turned into a PNG to look at).
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "fieldcore/exporttext.h"
#include "Quorvel/mainwnd/programprinter.h"
#include "main_fixture.h"
#include "model/blk_pidfx.h"
#include "model/blk_timing.h"
#include "model/blk_value.h"
#include "model/deviceimage.h"
#include "platform/datadir.h"

namespace {

// Answers the message boxes and the save dialogs that show while it lives:
// a box is recorded and closed; a save dialog is recorded (proposed name,
// folder) and given the next answer (none: cancelled).
class ExportWatch {
 public:
  // Action() blocks while a modal dialog runs its own event loop, so the test can't answer from
  // the outside. The timer keeps firing inside that nested loop, and every 5 ms tick looks at
  // whatever is modal then. The lambda holds this, so the timer must die with the object, as a
  // member does.
  ExportWatch() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { tick(); });
    timer_.start();
  }
  // Queue one path per expected save dialog before the action that opens it. Paths are used first
  // in, first out.
  void answerSave(const std::string& path) { answers_.push_back(path); }

  std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
  // Holds the name from the latest save dialog and is not cleared in between, so an unchanged
  // value can also show that no further dialog came up.
  std::string proposed;
  std::string folder;

 private:
  // With nothing modal both casts give null and the tick does nothing. Boxes and save dialogs may
  // follow each other within one action, since each tick handles the one that is active.
  void tick() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes.emplace_back(box->windowTitle().toStdString(), box->text().toStdString());
      box->accept();
    } else if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
      // Read the proposal before selectFile() below, which replaces the selection.
      const QStringList chosen = dlg->selectedFiles();
      proposed = chosen.isEmpty() ? "" : QFileInfo(chosen.first()).fileName().toStdString();
      folder = dlg->directory().absolutePath().toStdString() + "/";
      if (answers_.empty()) {
        dlg->reject();
        return;
      }
      dlg->selectFile(QString::fromStdString(answers_.front()));
      answers_.erase(answers_.begin());
      // QFileDialog::accept() is protected, but it is public in QDialog. The call is virtual, so
      // the file dialog's own accept() still runs.
      static_cast<QDialog*>(dlg)->accept();
    }
  }
  QTimer timer_;
  std::vector<std::string> answers_;
};

class Exports : public Workbench {
 protected:
  // The printer lookup is set through a free function and would outlast the test, so it is cleared
  // here for the tests that follow.
  void TearDown() override {
    setPrinterLookup(nullptr);
    Workbench::TearDown();
  }
  // Goes from the tree item's key to its cord and from there to the device. start() must have run,
  // as both main and theProject are used.
  DeviceDef* deviceAt(const TreeLoc& at) { return theProject->deviceOfCord(main->tree()->keyOf(at).cord); }
};

TEST_F(Exports, BlockListProposesProjectAndDeviceName) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({0, 0}));
  DeviceDef* room = deviceAt(loc({0, 0}));
  ASSERT_NE(room, nullptr);
  ExportWatch watch;
  const std::string path = folder / "rooms";
  watch.answerSave(path);
  main->Action(ID_EXPORT_BLOCKS);
  EXPECT_EQ(watch.proposed, std::string("plant") + room->getName() + "_BLOCKS.txt");
  EXPECT_EQ(watch.folder, platform::dataFolder());
  // The answer "rooms" has no extension, and the export is found at "rooms.txt".
  EXPECT_EQ(readBytes(path + ".txt"), blockListText(room, plant::kSerialComm));
  EXPECT_TRUE(watch.boxes.empty());

  // Cancelled: nothing written.
  main->Action(ID_EXPORT_BLOCKS);
  EXPECT_FALSE(std::filesystem::exists(folder / "plantRoom1_BLOCKS.txt"));
  // A node has no block list.
  select(loc({3}));
  main->Action(ID_EXPORT_BLOCKS);
  // A dialog for the node would have overwritten the proposal, so the old name shows that none
  // opened.
  EXPECT_EQ(watch.proposed, std::string("plant") + room->getName() + "_BLOCKS.txt");
}

TEST_F(Exports, ModbusListOfANodeNamesItsFirstComm) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({3}));
  ControllerDef* node = theProject->controllerOfCord(DefCord::forController(plant::kNode));
  CommDef* first = node->getFirstComm();
  DeviceDef* own = first->getDeviceAt(0);
  ExportWatch watch;
  const std::string path = folder / "node.txt";
  // This answer already ends in ".txt", and the file is read back under exactly that name.
  watch.answerSave(path);
  main->Action(ID_EXPORT_MODBUS);
  EXPECT_EQ(watch.proposed, std::string(first->getName()) + "_" + own->getName() + "_" +
                                std::to_string(own->getAddress()) + "_Modbus.txt");
  const std::string text = readBytes(path);
  DefCord c;
  own->getCord(c);
  // Compares the heading alone first, up to the first CRLF, so a wrong name shows up without the
  // whole list. Without a CRLF, find() gives npos and substr() returns the whole text.
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            std::string("Modbus Addresses for Device: ") + first->getName() + "." + own->getDisplayName(c));
  EXPECT_EQ(text, modbusAddressText(own, first->getName()));
}

TEST_F(Exports, AnExportThatCannotBeWrittenSaysWhy) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({0, 0}));
  // The folder "gone" is never created, so opening the file fails and the system's reason has to
  // reach the dialog.
  const std::string path = folder / "gone/list.txt";
  platform::ui::queueChooserAnswer(path);
  DialogWatch dialogs;
  main->Action(ID_EXPORT_MODBUS);
  ASSERT_EQ(dialogs.count(IDD_ERROR_DIALOG), 1);
  EXPECT_NE(dialogs.seen()[0].text.find(path), std::string::npos);
  EXPECT_NE(dialogs.seen()[0].text.find("No such file or directory"), std::string::npos);
}

TEST_F(Exports, ProgramTextIsTheImageInHexReadableByItsOwnerOnly) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({0, 0}));
  DeviceDef* room = deviceAt(loc({0, 0}));
  room->setPassword("s3cret");
  const std::string path = folder / "prog";
  platform::ui::queueChooserAnswer(path);
  char error[256] = {};
  ASSERT_TRUE(main->exportProgram(error, sizeof error)) << error;
  // The expected image is compiled separately with the same project name, device and password, and
  // the written file must match its hex text.
  std::unique_ptr<HwProgBuf> image(compileDeviceImage("plant", room, 0, "s3cret"));
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->password(), "s3cret");
  EXPECT_EQ(readBytes(path + ".txt"), programHexText(image->data(), image->size()));
  struct stat st {};
  ASSERT_EQ(stat((path + ".txt").c_str(), &st), 0);
  // The mask leaves only the permission bits. The image carries the password, so group and others
  // must get no access: 0600 is read and write for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Exports, ProgramErrorsShowInTheirBox) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  ExportWatch watch;
  select(loc({3}));
  main->Action(ID_EXPORT_PROGRAM);
  select(loc({0, 0}));
  const std::string path = folder / "gone/prog.txt";
  // Queued only after the node's attempt, so that attempt can't use it up. Box 0 is then the
  // node's refusal and box 1 the failed write.
  watch.answerSave(path);
  main->Action(ID_EXPORT_PROGRAM);
  ASSERT_EQ(watch.boxes.size(), 2u);
  EXPECT_EQ(watch.boxes[0], std::make_pair(std::string("Export Program error"), std::string("Device Not Selected")));
  EXPECT_EQ(watch.boxes[1].first, "Export Program error");
  EXPECT_NE(watch.boxes[1].second.find(path), std::string::npos);
}

// A program that does not build is not exported: the box says why.
TEST_F(Exports, AProgramThatDoesNotBuildIsNotExported) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({0, 0}));
  DeviceDef* room = deviceAt(loc({0, 0}));
  CountedPtr<FncBlkDef> fx(new FXFncBlkDef("FX1"));
  static_cast<FXFncBlkDef*>(fx.get())->setExpression("1+NOSUCH*2");
  room->addBlock(fx);
  ExportWatch watch;
  const std::string path = folder / "prog";
  // The answer is there so that an export that wrongly went on would write "prog.txt", which the
  // last check would notice.
  watch.answerSave(path);
  main->Action(ID_EXPORT_PROGRAM);
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_EQ(watch.boxes[0], std::make_pair(std::string("Export Program error"),
                                           "No block NOSUCH in device " + std::string(room->getName()) +
                                               ", read by block FX1"));
  EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
}

// A PWM whose input field carries an f(x) expression behind "--none--", as
// stored projects hold it, is exported with the rest of the program.
TEST_F(Exports, APwmExpressionBehindNoSourceIsExported) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  select(loc({0, 0}));
  DeviceDef* room = deviceAt(loc({0, 0}));
  // The expression reads Tint, so the device needs a block of that name for the program to build.
  room->addBlock(CountedPtr<FncBlkDef>(new AVFncBlkDef("Tint")));
  auto* pwm = new PWMFncBlkDef("P");
  pwm->input = BlkParm::make(kNoSource, 0.0, true);
  // "--none--" fills bytes 0 to 7, so the six characters of the expression land on bytes 8 to 13.
  // No terminator is copied: the text ends only if byte 14 is already zero.
  std::memcpy(pwm->input.source + 8, "Tint*2", 6);
  room->addBlock(CountedPtr<FncBlkDef>(pwm));
  const std::string path = folder / "prog";
  platform::ui::queueChooserAnswer(path);
  char error[256] = {};
  ASSERT_TRUE(main->exportProgram(error, sizeof error)) << error;
  std::unique_ptr<HwProgBuf> image(compileDeviceImage("plant", room, 0, room->getPassword()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(readBytes(path + ".txt"), programHexText(image->data(), image->size()));
}

TEST_F(Exports, PrintsOnePageOfTheProgram) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  const std::string pdf = folder / "print.pdf";
  // The lambda is called later, during the print, and so captures the path by value.
  setPrinterLookup([pdf]() {
    PrinterTarget t;
    t.found = true;
    t.pdfPath = pdf;
    t.resolution = 150;  // enough to look at, quick to draw
    return t;
  });
  select(loc({0, 0}));
  ExportWatch watch;
  main->Action(ID_PRINT_PROGRAM);
  EXPECT_TRUE(watch.boxes.empty());
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string info = folder / "info.txt";
  // std::system() returns only a status, so the output goes through a file. This needs the pdfinfo
  // tool, and pdftoppm further down, on the path.
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
  const std::string pages = readBytes(info);
  const size_t at = pages.find("Pages:");
  ASSERT_NE(at, std::string::npos) << pages;
  // Skips the six characters of "Pages:"; atoi() then passes over the blanks, so "Pages:   1"
  // gives 1.
  EXPECT_EQ(std::atoi(pages.c_str() + at + 6), 1) << pages;
  EXPECT_NE(pages.find("prog_print"), std::string::npos) << pages;
  const std::string png = std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/program_print";
  // With -singlefile the tool adds just ".png" to the name and no page number, which the printed
  // path relies on.
  ASSERT_EQ(std::system(("pdftoppm -png -r 60 -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
  std::printf("printed page: %s.png\n", png.c_str());

  // A node prints its own device.
  std::filesystem::remove(pdf);
  select(loc({3}));
  main->Action(ID_PRINT_PROGRAM);
  // The first printout was removed above, so this file can only come from the node's print.
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(Exports, NoPrinterIsAPrintError) {
  start(Oem::kAllOn, fixture("plant", "plant.prj"));
  setPrinterLookup([]() {
    PrinterTarget t;
    // Only the error is set and found keeps its default; the text must reach the box unchanged.
    t.error = "No default printer is set up.";
    return t;
  });
  select(loc({0, 0}));
  ExportWatch watch;
  main->Action(ID_PRINT_PROGRAM);
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_EQ(watch.boxes[0], std::make_pair(std::string("Print Error ... "), std::string("No default printer is set up.")));
}

TEST(ProgramPrinter, PageGeometry) {
  // The expected values fit 95% of the page, rounded down: 4960 gives 4712 and 7016 gives 6665.
  // The margins fit fractions of those results, not of the page: 4712 / 20 is 235 and 6665 / 10 is
  // 666, where 4960 / 20 would be 248.
  const PrintRect r = programPrintRect(4960, 7016);
  EXPECT_EQ(r.right, 4712);
  EXPECT_EQ(r.bottom, 6665);
  EXPECT_EQ(r.left, 235);
  EXPECT_EQ(r.top, 666);
}

}  // namespace
