// Pop-up menus answer from queued choices and record what they offered;
// documents go to an installed opener. The folder of the running program
// is where its own files are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/datadir.h"
#include "platform/ui/uipopup.h"

namespace {

using platform::ui::PopupEntry;

TEST(PopupMenu, QueuedChoicesAnswerInTurn) {
  const std::vector<PopupEntry> entries = {{7, "Seven"}, {0, ""}, {9, "Nine"}};
  // The queue outlives a single test, so it is emptied first. A leftover choice would answer in
  // place of the 9.
  platform::ui::clearPopupChoices();
  platform::ui::queuePopupChoice(9);
  platform::ui::queuePopupChoice(0);
  EXPECT_EQ(platform::ui::popupMenu(nullptr, entries), 9);
  EXPECT_EQ(platform::ui::lastPopupMenu(), entries);
  EXPECT_EQ(platform::ui::popupMenu(nullptr, {{1, "One"}}), 0);
  // The record holds the latest menu only: the second call has replaced the three entries of the
  // first.
  EXPECT_EQ(platform::ui::lastPopupMenu(), (std::vector<PopupEntry>{{1, "One"}}));
  platform::ui::clearPopupChoices();
  EXPECT_TRUE(platform::ui::lastPopupMenu().empty());
}

TEST(OpenDocument, GoesToTheInstalledOpener) {
  std::vector<std::string> opened;
  // The opener's result is what openDocument returns, so refusing one path shows that both answers
  // get through.
  platform::ui::setDocumentOpener([&opened](const std::string& path) {
    opened.push_back(path);
    return path != "/refused";
  });
  EXPECT_TRUE(platform::ui::openDocument("/x/config.chm"));
  EXPECT_FALSE(platform::ui::openDocument("/refused"));
  // The opener refers to the local list, so it has to be removed before the test returns and the
  // list is gone.
  platform::ui::setDocumentOpener(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"/x/config.chm", "/refused"}));
}

TEST(ExecutableFolder, HoldsTheRunningProgram) {
  const std::string folder = platform::executableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  // The end separator lets callers append a file name directly, as the next check does with the
  // name this test program must be built under.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(folder + "qvplatform_ui_tests"));
}

}  // namespace
