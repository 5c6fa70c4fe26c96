// Pictures of the program pane in edit mode with its tool bar in one row and
// in two, written into the build folder.
#include <QImage>
#include <QPixmap>
#include <filesystem>

#include "pane_fixture.h"

namespace {

std::string paneShot(IODEVProg* pane, const char* name) {
  const std::string path = (std::filesystem::current_path() / (std::string(name) + ".png")).string();
  pane->Intl()->Window()->grab().save(QString::fromStdString(path));
  std::printf("picture: %s\n", path.c_str());
  return path;
}

TEST_F(PaneFixture, PicturesInEditModeWithOneAndTwoRows) {
  runtime->set([&] { runtime->dataReady = false; });
  addPid(dev1, "PID1", "AV1");
  showOn(dev1);
  ASSERT_FALSE(pane->RunFlag());
  const int n = pane->VisibleButtons();
  const int height = pane->ItemHeight(0);
  pane->ResizeItem(0, 39 * n, height);
  settle();
  ASSERT_FALSE(pane->TwoRows());
  QImage one(QString::fromStdString(paneShot(pane.get(), "editor_pane_toolbar_one_row")));
  pane->ResizeItem(0, 39 * n - 300, height);
  settle();
  ASSERT_TRUE(pane->TwoRows());
  QImage two(QString::fromStdString(paneShot(pane.get(), "editor_pane_toolbar_two_rows")));
  EXPECT_FALSE(one.isNull());
  EXPECT_FALSE(two.isNull());
}

}  // namespace
