// The recent-projects list and its file, and the start page that shows it:
// the bytes written, the add rule, missing files, a restart, damaged files,
// the rows, opening an entry through the owner and the save at exit.
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Quorvel/mainwnd/projectpane.h"
#include "Quorvel/recent/recentprojects.h"
#include "Quorvel/mainwnd/startpage.h"
#include "main_fixture.h"
#include "qvtoolslib/bytes.h"
#include "testing/fakes/fakeclock.h"

namespace {

void touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  writeBytes(path, "x");
}

constexpr uint64_t kHour = 36000000000ULL;

class Recent : public ::testing::Test {
 protected:
  ScratchFolder folder{"qvrecent"};
  FakeClock clock;
  ScopedEnv tz{"TZ", "UTC"};
};

TEST_F(Recent, ThreeEntriesWrite808Bytes) {
  RecentProjectList list;
  const std::string paths[] = {folder / "P/a.prj", folder / "P/b.prj", folder / "Q/c.prj"};
  for (const std::string& p : paths) {
    list.add(p.c_str());
    clock.SetUtc(clock.UtcNow() + kHour);
  }
  const std::string file = folder / "list.dat";
  ASSERT_TRUE(list.save(file.c_str()));
  const std::string bytes = readBytes(file);
  ASSERT_EQ(bytes.size(), 808u);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(loadLE32(b), 101u);
  EXPECT_EQ(loadLE32(b + 4), 101u);
  EXPECT_EQ(loadLE32(b + 8), 4u + 3 * 264);
  EXPECT_EQ(loadLE32(b + 12), 3u);
  // Newest first: each path NUL-terminated in its 256 bytes, then its time.
  for (int i = 0; i < 3; ++i) {
    const uint8_t* e = b + 16 + 264 * i;
    EXPECT_STREQ(reinterpret_cast<const char*>(e), paths[2 - i].c_str());
    EXPECT_EQ(loadLE64(e + 256), FakeClock::kDefaultUtc + static_cast<uint64_t>(2 - i) * kHour);
  }
}

// One entry per name and folder, compared without case; a missing file's
// entry matches nothing (its folder reads "file not found").
TEST_F(Recent, AddRule) {
  touch(folder / "P/a.prj");
  touch(folder / "Q/a.prj");
  struct Case {
    const char* what;
    std::vector<std::string> added;
    std::vector<std::string> expected;  // newest first
  } cases[] = {
      {"the same twice", {folder / "P/a.prj", folder / "P/a.prj"}, {folder / "P/a.prj"}},
      {"other case", {folder / "P/a.prj", folder / "P/A.PRJ"}, {folder / "P/A.PRJ"}},
      {"other folder", {folder / "P/a.prj", folder / "Q/a.prj"}, {folder / "Q/a.prj", folder / "P/a.prj"}},
      {"missing twice", {folder / "R/m.prj", folder / "R/m.prj"}, {folder / "R/m.prj", folder / "R/m.prj"}},
      {"back to the first",
       {folder / "P/a.prj", folder / "Q/a.prj", folder / "p/a.prj"},
       {folder / "p/a.prj", folder / "Q/a.prj"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecentProjectList list;
    for (const std::string& p : c.added) {
      clock.SetUtc(clock.UtcNow() + kHour);
      list.add(p.c_str());
    }
    ASSERT_EQ(list.size(), c.expected.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_STREQ(list.at(i)->path, c.expected[i].c_str());
    EXPECT_EQ(list.at(0)->lastUsed, clock.UtcNow());
  }
}

TEST_F(Recent, EntryTexts) {
  touch(folder / "P/plant.prj");
  std::unique_ptr<RecentProject> found(newRecentProject((folder / "P/plant.prj").c_str(), clock.UtcNow()));
  EXPECT_TRUE(found->exists);
  EXPECT_STREQ(found->name, "plant");
  EXPECT_EQ(std::string(found->folder), folder / "P/");
  EXPECT_NE(std::string(found->lastWriteText), "unknown");
  EXPECT_NE(std::string(found->lastUsedText).find("2020"), std::string::npos) << found->lastUsedText;
  EXPECT_NE(std::string(found->lastUsedText).find("January"), std::string::npos) << found->lastUsedText;

  std::unique_ptr<RecentProject> gone(newRecentProject((folder / "P/gone.prj").c_str(), clock.UtcNow()));
  EXPECT_FALSE(gone->exists);
  EXPECT_STREQ(gone->name, "gone");
  EXPECT_STREQ(gone->folder, "file not found");
  EXPECT_STREQ(gone->lastWriteText, "unknown");
  EXPECT_EQ(gone->lastWrite, gone->lastUsed);

  char text[40];
  longDateText(1ULL << 63, text, sizeof text);
  EXPECT_STREQ(text, " ** err ** ");
  // A long path keeps 255 characters, a long name 63.
  const std::string longPath = "/" + std::string(300, 'n') + ".prj";
  std::unique_ptr<RecentProject> cut(newRecentProject(longPath.c_str(), 0));
  EXPECT_EQ(std::strlen(cut->path), 255u);
  EXPECT_EQ(std::strlen(cut->name), 63u);
}

// Damaged files read what the record holds: the count never runs past the
// bytes, and an entry cut short ends the list.
TEST_F(Recent, DamagedFilesReadWhatFits) {
  std::vector<RecentRecord> three = {{"/p/a.prj", 1}, {"/p/b.prj", 2}, {"/p/c.prj", 3}};
  const std::vector<uint8_t> good = recentFileBytes(three);
  auto with = [&](size_t size, uint32_t count, uint32_t body) {
    std::vector<uint8_t> b = good;
    storeLE32(b.data() + 8, body);
    storeLE32(b.data() + 12, count);
    b.resize(size);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t entries;
  } cases[] = {
      {"whole", good, 3},
      {"empty file", {}, 0},
      {"header cut", with(10, 3, 796), 0},
      {"no count", with(12, 3, 796), 0},
      {"count only", with(16, 3, 796), 0},
      {"cut in the second entry", with(16 + 264 + 100, 3, 796), 1},
      {"huge count", with(good.size(), 0xFFFFFFFFu, 796), 3},
      {"count above the record", with(good.size(), 3, 4 + 264), 1},
      {"record past the file", with(good.size(), 3, 0xFFFFFFF0u), 3},
      {"zero count", with(good.size(), 0, 796), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RecentRecord> read = parseRecentFile(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(read.size(), c.entries);
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].path, three[i].path);
      EXPECT_EQ(read[i].lastUsed, three[i].lastUsed);
    }
    writeBytes(folder / "list.dat", std::string(c.bytes.begin(), c.bytes.end()));
    RecentProjectList list;
    list.read((folder / "list.dat").c_str());
    EXPECT_EQ(list.size(), c.entries);
  }
  RecentProjectList none;
  none.read((folder / "absent.dat").c_str());
  EXPECT_EQ(none.size(), 0u);
}

// The start page over the program's own list file: rows in file order,
// opening through the owner (a missing file too, which the owner reports),
// nothing without a selection, and the list saved at exit.
using StartPage = Workbench;

TEST_F(StartPage, RowsOpeningAndExit) {
  ScopedEnv tz("TZ", "UTC");
  FakeClock clock;
  const std::string plantFile = fixture("plant", "plant.prj");
  const std::string gone = folder / "gone/old.prj";
  const std::vector<uint8_t> bytes = recentFileBytes({{gone, FakeClock::kDefaultUtc}, {plantFile, 0}});
  std::filesystem::create_directories(folder.dataFolder());
  const std::string listFile = folder.dataFolder() + "veRecentProjects.dat";
  writeBytes(listFile, std::string(bytes.begin(), bytes.end()));

  start(Oem::kAllOn, "");
  auto* page = dynamic_cast<StartPageEditorImpl*>(main->startPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->listFile(), listFile);
  EXPECT_EQ(main->currentPane(), main->startPage());
  auto* view = qobject_cast<QTreeWidget*>(widgetOf(page, IDC_START_LIST));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->columnCount(), 4);
  EXPECT_EQ(view->headerItem()->text(0).toStdString(), "Project Name    ");
  EXPECT_EQ(view->headerItem()->text(3).toStdString(), "Path                            ");
  ASSERT_EQ(view->topLevelItemCount(), 2);
  auto cell = [&](int row, int col) { return view->topLevelItem(row)->text(col).toLatin1().toStdString(); };
  EXPECT_EQ(cell(0, 0), "old");
  EXPECT_EQ(cell(0, 1), page->list().at(0)->lastUsedText);
  EXPECT_EQ(cell(0, 2), "unknown");
  EXPECT_EQ(cell(0, 3), "file not found");
  EXPECT_EQ(cell(1, 0), "plant");
  EXPECT_EQ(cell(1, 3), folder.file(""));
  renderForm(page, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/start_page.png");

  // Nothing selected: nothing opens.
  DialogWatch watch;
  press(page, IDC_START_OPEN);
  EXPECT_TRUE(watch.seen().empty());
  EXPECT_EQ(page->selected(), -1);
  // The missing file goes to the owner, which says it cannot open it.
  page->Select(IDC_START_LIST, 0);
  EXPECT_EQ(page->selected(), 0);
  press(page, IDC_START_OPEN);
  QApplication::processEvents();
  ASSERT_EQ(watch.count(IDD_ERROR_DIALOG), 1);
  EXPECT_EQ(watch.seen()[0].caption, "Can't open project");
  EXPECT_TRUE(children(TreeLoc()).empty());
  // A double click opens the plant, which comes to the head of the list.
  page->Select(IDC_START_LIST, 1);
  clock.SetUtc(FakeClock::kDefaultUtc + kHour);
  EXPECT_TRUE(page->Action(IDC_START_LIST));
  EXPECT_FALSE(children(TreeLoc()).empty());
  ASSERT_EQ(page->list().size(), 2u);
  EXPECT_STREQ(page->list().at(0)->path, plantFile.c_str());
  EXPECT_EQ(page->list().at(0)->lastUsed, FakeClock::kDefaultUtc + kHour);

  // Exit writes the list; a new start reads it in the same order.
  main->Action(ID_EXIT);
  main = nullptr;  // closed and deleted by the framework
  platform::ui::flushDeferredDeletes();
  EXPECT_EQ(theFormApp.Count(), 0);
  EXPECT_FALSE(theProject.isSet());
  RecentProjectList again;
  again.read(listFile.c_str());
  ASSERT_EQ(again.size(), 2u);
  EXPECT_STREQ(again.at(0)->path, plantFile.c_str());
  EXPECT_STREQ(again.at(1)->path, gone.c_str());
  EXPECT_EQ(again.at(1)->lastUsed, FakeClock::kDefaultUtc);
}

// The project pane: placed like the start page, inert, a picture.
TEST_F(StartPage, ProjectPane) {
  start(Oem::kAllOn, "");
  auto* pane = dynamic_cast<ProjectDlgImpl*>(main->pane(kProjectPane));
  ASSERT_NE(pane, nullptr);
  main->setActivePage(pane);
  QWidget* area = widgetOf(main, IDC_PANE_AREA);
  QWidget* w = pane->Intl()->Window();
  EXPECT_EQ(w->x(), area->x() + 1);
  EXPECT_EQ(w->y(), area->y() + 8);
  EXPECT_EQ(w->width(), area->width() - 2);
  EXPECT_EQ(w->height(), area->height() - 10);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(pane->emptyCord());
  EXPECT_TRUE(pane->Action(IDC_PRJ_APPLY));
  EXPECT_FALSE(pane->command(ID_EDIT_CUT));
  renderForm(pane, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/project_pane.png");
}

}  // namespace

namespace {

// Only the pane placed is shown: the others stay hidden when the window
// shows, so none lies over the tree.
TEST_F(StartPage, OnlyThePanePlacedIsShown) {
  start(Oem::kAllOn, "");
  for (int k = 0; k < kPaneKindCount; ++k) {
    auto* form = dynamic_cast<Form*>(main->pane(static_cast<PaneKind>(k)));
    ASSERT_NE(form, nullptr) << k;
    EXPECT_EQ(form->Intl()->Window()->isVisible(), k == kStartPagePane) << k;
  }
}

}  // namespace
