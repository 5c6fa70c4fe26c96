// The writer of the stand-alone viewer: dialog 566 driven as a user would
// over the fixture "Plant", the written file checked byte for byte against
// the program's RCDATA 162, the settings and the image without secrets, the
// file names, the remembered application name and a failure that leaves
// the old file untouched.
#include <sys/stat.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "QVAPPS/live/createviewer.h"
#include "QVAPPS/live/qvapps_ids.h"
#include "QVAPPS/live/viewerexe.h"
#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/form.h"
#include "live_fixture.h"
#include "model/oemconfig.h"
#include "model/project_file.h"
#include "platform/atomicfile.h"
#include "platform/ressection.h"
#include "platform/ui/uidialogs.h"
#include "qvtoolslib/programresources.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/forms/formdriver.h"

namespace live {
namespace {

// A file that cannot be opened gives an empty vector, so a missing file shows up in the caller's
// size or content checks.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// EXPECT is used because ASSERT cannot return from a function with a result. If the load leaves
// the outputs untouched, the null pointer and size 0 give an empty vector.
std::vector<uint8_t> program162() {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  const char* why = nullptr;
  EXPECT_TRUE(loadResourceData(kViewerProgramResource, platform::kResRCData, &data, &size, &why));
  return std::vector<uint8_t>(data, data + size);
}

// The OEM configuration, the remembered application name, the chooser answers and the open project
// are global, so the fixture sets or clears them around each test.
class CreateViewer : public ::testing::Test {
 protected:
  CreateViewer() {
    // Qt widgets need the application object, so it comes before any dialog.
    platform::ui::ensureApplication();
    resetOemConfig();
    applyOemText("ApplicationBaseName=Klimora\n");
    // A name remembered from an earlier test would be offered in place of the project file's name.
    setViewerAppName("");
    platform::ui::clearChooserAnswers();
  }
  ~CreateViewer() override {
    platform::ui::clearChooserAnswers();
    resetOemConfig();
    theProject.release();
  }
  // The plant with the page "Main", its users and a device password, saved
  // as <folder>/Plant.prj.
  void openPlant() {
    // The user and the device password are there to be looked for in the written file. Saving
    // gives the project the file name from which the dialog takes its offered application name.
    buildPlantProject();
    addMainPage();
    theProject->addUser("Admin", "admin-secret", "Main.htm");
    ControllerDef* main = theProject->getDefaultController();
    CommDef* comm = main->getCommAt(main->findComm(plant::kSerialComm));
    comm->getDeviceAt(0)->setPassword("dev-secret");
    const char* why = nullptr;
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(theProject->saveAs(scratch_.file("Plant.prj").c_str(), &why)) << why;
  }
  // Runs the dialog; fn acts on it once it shows (it must close it).
  void run(const char* initialPage, std::function<void(Form*)> fn) {
    // The watcher is set before the dialog opens, since fn has to act while it is showing. The
    // tests read what fn collected right after this returns.
    whenShown(IDD_CREATE_VIEWER, std::move(fn));
    showCreateViewerDlg(nullptr, initialPage);
  }
  // Writes through the dialog to the chosen name. When a failure is
  // expected, its error dialog is answered and recorded and the dialog
  // closed (a watcher left waiting would outlive the test).
  void create(const std::string& chosen, bool fails = false) {
    run("Main", [&](Form* f) {
      renderOnce(f);
      // The answer has to be queued before the button is pressed, because the press opens the
      // chooser.
      platform::ui::queueChooserAnswer(chosen);
      if (fails) {
        // Set before the press as well: the error dialog appears while the press is being handled.
        // Its caption and text are kept for the test to compare.
        whenShown(IDD_ERROR_DIALOG, [this](Form* e) {
          errors_.push_back(captionOf(e) + ": " + textOf(e, IDC_DLG_ERROR_TEXT));
          press(e, 2);
        });
      }
      press(f, IDC_CV_CREATE);
      // After a failure the writer's dialog is still open, so it is closed here through control 2.
      if (fails) press(f, 2);
    });
  }

  ScratchFolder scratch_;
  std::vector<std::string> errors_;
};

TEST_F(CreateViewer, WritesTheViewerProgramWithOneSectionOfTheProjectAndItsSettings) {
  openPlant();
  std::string offered;
  run("Main", [&](Form* f) {
    offered = textOf(f, IDC_CV_APP_NAME) + "|" + textOf(f, IDC_CV_HOME);
    press(f, 2);
  });
  EXPECT_EQ(offered, "Plant|Main") << "the project file's name and the initial page";
  create(scratch_.file("Plant.exe"));
  const std::vector<uint8_t> file = fileBytes(scratch_.file("Plant.exe"));
  const std::vector<uint8_t> program = program162();
  // The comparison below reads program.size() bytes from the file, so a shorter file has to stop
  // the test here.
  ASSERT_GT(file.size(), program.size());
  EXPECT_TRUE(std::equal(program.begin(), program.end(), file.begin())) << "RCDATA 162's bytes first";
  platform::ResSection section;
  ASSERT_TRUE(platform::parseResSection(file.data(), file.size(), section));
  // The section records where the program ends, which is exactly the length of the copied
  // resource.
  EXPECT_EQ(section.imageSize, program.size());
  ASSERT_EQ(section.items.size(), 2u);
  const platform::ResSectionItem* settings = section.find(platform::kResRCData, 106);
  ASSERT_NE(settings, nullptr);
  // The length is given because the text ends in a zero byte that a plain C string would drop: 14
  // + 14 + 16 characters and the zero make 45.
  const std::string expected("HomePage=Main\nAppName=Plant\nOEMName=Klimora\n\0", 45);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(section.bytesOf(*settings)), settings->size), expected);
  struct stat st {};
  ASSERT_EQ(::stat(scratch_.file("Plant.exe").c_str(), &st), 0);
  // The mask leaves only the permission bits: the owner may write, and everyone may read and run
  // the file.
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // The image is the project without its users and device passwords.
  const platform::ResSectionItem* image = section.find(platform::kResRCData, 104);
  ASSERT_NE(image, nullptr);
  DetachedProjectParent owner;
  ProjectData data;
  const char* why = nullptr;
  ASSERT_TRUE(projectFromMemory(section.bytesOf(*image), static_cast<int32_t>(image->size), data, &owner, &why));
  EXPECT_TRUE(data.users.empty());
  ASSERT_EQ(data.pages.size(), 3u);
  // Main was added last, so it comes after the plant's own two pages.
  EXPECT_STREQ(data.pages[2]->getName(), "Main");
  CommDef* comm = data.controllers[0]->getCommAt(data.controllers[0]->findComm(plant::kSerialComm));
  EXPECT_STREQ(comm->getDeviceAt(0)->getPassword(), "");
  for (auto& c : data.controllers) c->setListener(nullptr);
  // Users and passwords are left out of the written image only; the project in memory must not
  // lose them.
  EXPECT_EQ(theProject->userCount(), 1) << "the open project keeps them";
  // The parsed fields show only known places; searching the whole file also finds a secret left as
  // plain text anywhere else.
  const std::string bytes(file.begin(), file.end());
  EXPECT_EQ(bytes.find("dev-secret"), std::string::npos);
  EXPECT_EQ(bytes.find("admin-secret"), std::string::npos);
}

// The dialog is closed without writing; only the page it offers matters here.
TEST_F(CreateViewer, AnInitialPageThatIsNotInTheProjectGivesWayToTheFirstPage) {
  openPlant();
  std::string home;
  run("Nowhere", [&](Form* f) {
    home = textOf(f, IDC_CV_HOME);
    press(f, 2);
  });
  EXPECT_EQ(home, plant::kPage1);
}

TEST_F(CreateViewer, ANameWithoutExtensionGetsExeAndAnotherExtensionStays) {
  openPlant();
  create(scratch_.file("x"));
  create(scratch_.file("x.bin"));
  EXPECT_TRUE(std::filesystem::exists(scratch_.file("x.exe")));
  EXPECT_TRUE(std::filesystem::exists(scratch_.file("x.bin")));
  EXPECT_FALSE(std::filesystem::exists(scratch_.file("x")));
  // The dot belongs to the folder, not to the file name, so .exe is still added.
  EXPECT_EQ(viewerExeName("/a.b/x"), "/a.b/x.exe");
  // A dot that begins the file name does not count as an extension either.
  EXPECT_EQ(viewerExeName("/a/.hidden"), "/a/.hidden.exe");
}

// The first dialog is closed without creating a file, yet the typed name is kept. The second
// project is saved as Other.prj, so an offer of Boiler House can come only from the remembered
// name.
TEST_F(CreateViewer, TheApplicationNameIsOfferedAgainForAnotherProject) {
  openPlant();
  run("Main", [&](Form* f) {
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(f, IDC_CV_APP_NAME));
    ASSERT_NE(edit, nullptr);
    edit->clear();
    // Typed key by key after the clear, so the field gets the same edit events as from a user.
    QTest::keyClicks(edit, "Boiler House");
    press(f, 2);
  });
  theProject.release();
  buildEmptyProject();
  theProject->addPage("P1");
  const char* why = nullptr;
  ASSERT_TRUE(theProject->saveAs(scratch_.file("Other.prj").c_str(), &why));
  std::string offered;
  run("", [&](Form* f) {
    offered = textOf(f, IDC_CV_APP_NAME);
    press(f, 2);
  });
  EXPECT_EQ(offered, "Boiler House");
}

// The folder is never made, so the target cannot be opened. The expected string is the caption and
// text that create() joined with a colon.
TEST_F(CreateViewer, AFolderThatCannotBeWrittenShowsFileOpenError) {
  openPlant();
  create(scratch_.file("missing/Plant.exe"), true);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "FileOpen Error: " + scratch_.file("missing/Plant.exe"));
}

int g_steps = 0;
// The first step passes and the second throws, so the failure falls in the middle of the
// replacement. The counter must be back at 0 before the hook is used.
void failOnSecondStep() {
  if (++g_steps == 2) throw std::runtime_error("disk gone");
}

TEST_F(CreateViewer, AFailureAfterTheCopyBeganLeavesAnExistingFileUntouched) {
  // The stream lives in its own block, so the old content is closed and on disk before the writer
  // starts.
  const std::string target = scratch_.file("Plant.exe");
  { std::ofstream(target) << "the old viewer"; }
  const std::vector<uint8_t> program(300000, 0x5A);
  const std::vector<uint8_t> settings = viewerSettingsText("Main", "Plant", "Klimora");
  ViewerExeError error;
  g_steps = 0;
  platform::setReplaceStepHook(&failOnSecondStep);
  EXPECT_THROW(writeViewerExe(target, program.data(), program.size(), {1, 2, 3}, settings, error), std::runtime_error);
  // The hook is global and would stay in place for later writes; EXPECT_THROW catches the
  // exception, so this line is reached.
  platform::setReplaceStepHook(nullptr);
  const std::vector<uint8_t> after = fileBytes(target);
  EXPECT_EQ(std::string(after.begin(), after.end()), "the old viewer");
  // Each name containing the temporary mark adds one; zero means that the failed write also
  // removed its own temporary file.
  size_t temporaries = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch_.path()))
    temporaries += e.path().filename().string().find(".qvsave-") != std::string::npos;
  EXPECT_EQ(temporaries, 0u);
}

TEST_F(CreateViewer, AProgramThatCarriesASectionKeepsItsResourcesInTheOneNewSection) {
  const std::vector<uint8_t> image(1000, 0x11);
  std::vector<uint8_t> program = image;
  // Resource 124 is one the writer does not set itself, 106 is the settings resource that it does;
  // the pair shows what is kept and what is replaced.
  const std::vector<uint8_t> own = platform::buildResSection(
      {{platform::kResRCData, 124, {'o', 'e', 'm'}}, {platform::kResRCData, 106, {'o', 'l', 'd'}}}, image.size());
  program.insert(program.end(), own.begin(), own.end());
  ViewerExeError error;
  const std::string target = scratch_.file("v.exe");
  ASSERT_TRUE(writeViewerExe(target, program.data(), program.size(), {9}, viewerSettingsText("A", "B", "C"), error));
  const std::vector<uint8_t> file = fileBytes(target);
  platform::ResSection section;
  ASSERT_TRUE(platform::parseResSection(file.data(), file.size(), section));
  // The recorded size is the bare 1000 bytes, without the program's old section: that section is
  // replaced, not followed by a second one.
  EXPECT_EQ(section.imageSize, image.size());
  // Three items: the kept 124, the project image and the new settings, which take the place of the
  // old 106 instead of joining it.
  ASSERT_EQ(section.items.size(), 3u);
  EXPECT_NE(section.find(platform::kResRCData, 124), nullptr);
  // The new settings are 11 + 10 + 10 characters and a zero byte, 32 in all; the old content had
  // only three bytes.
  EXPECT_EQ(section.find(platform::kResRCData, 106)->size, 32u);
}

// Writes the viewer that the process harness starts (<fixtures>/Plant.exe)
// and the project it carries, with a title on Overview, as
// <fixtures>/plant_live.prj.
TEST_F(CreateViewer, WritesThePlantViewerForTheProcessHarness) {
  openPlant();
  // The fixture folder may not exist yet, and the writer does not create missing folders.
  QDir().mkpath(QV_FIXTURE_DIR);
  PageDef* overview = theProject->getPage(theProject->findPage(plant::kPage1));
  // Added after openPlant has saved, so Plant.prj lacks these two items; the viewer and
  // plant_live.prj are both made from the open project and carry them.
  overview->addItem(CountedPtr<PageItemDef>(new TextItemDef(overview, 6000, 6000, 60000, 10000, 1, "Plant overview")));
  overview->addItem(CountedPtr<PageItemDef>(new LinkItemDef(overview, 6000, 24000, 30000, 8000, "Main", "Main")));

  // Written while the project's file is still Plant.prj, so the application name offered and
  // stored is Plant.
  create(QV_FIXTURE_DIR "/Plant.exe");
  EXPECT_TRUE(std::filesystem::exists(QV_FIXTURE_DIR "/Plant.exe"));
  const char* why = nullptr;
  ASSERT_TRUE(theProject->saveAs(QV_FIXTURE_DIR "/plant_live.prj", &why)) << why;
}

}  // namespace
}  // namespace live
