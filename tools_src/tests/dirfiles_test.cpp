/*
 * Builds a small folder of known files and checks which names a listing returns for a folder path,
 * a wildcard pattern and a missing place. The fixture makes a fresh folder for a test, and a
 * helper copies the listing into a vector so that content and order are compared together.
 */
#include "qvtoolslib/dirfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testing/tempfolder.h"

namespace {

std::vector<std::string> names(const DirFilesImpl& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.emplace_back(list.Get(i));
  return out;
}

struct DirFilesTest : ::testing::Test {
  TempFolder dir;
  void SetUp() override {
    // The names cover mixed case, no extension and a leading dot; the folder made next ends in
    // .txt to show that a matching name alone is not enough.
    for (const char* f : {"b.txt", "a.TXT", "c.log", "noext", ".hidden.txt"}) std::ofstream(dir / f) << "x";
    std::filesystem::create_directory(dir / "sub.txt");
  }
};

}  // namespace

TEST_F(DirFilesTest, WholeFolderWithFullPaths) {
  std::unique_ptr<DirFilesImpl> list(newDirFiles((dir.path() + "/").c_str(), 3));
  EXPECT_EQ(names(*list), (std::vector<std::string>{dir / "a.TXT", dir / "b.txt", dir / "c.log", dir / "noext"}));
  // Four entries make 0 to 3 the valid indexes, so -1 and 4 both give null.
  EXPECT_EQ(list->Get(-1), nullptr);
  EXPECT_EQ(list->Get(4), nullptr);
}

TEST_F(DirFilesTest, PatternWithBareNames) {
  std::unique_ptr<DirFilesImpl> txt(newDirFiles((dir / "*.txt").c_str(), 0));
  EXPECT_EQ(names(*txt), (std::vector<std::string>{"a.TXT", "b.txt"})) << "no folders, no hidden files";
  std::unique_ptr<DirFilesImpl> all(newDirFiles((dir / "*.*").c_str(), 0));
  // The pattern *.* also takes noext, a name without a dot, which makes 4.
  EXPECT_EQ(all->Count(), 4);
  std::unique_ptr<DirFilesImpl> one(newDirFiles((dir / "?.log").c_str(), 2));
  EXPECT_EQ(names(*one), (std::vector<std::string>{dir.path() + "/c.log"}));
}

TEST_F(DirFilesTest, MissingFolderAndRelativePattern) {
  std::unique_ptr<DirFilesImpl> none(newDirFiles((dir / "missing/").c_str(), 3));
  EXPECT_EQ(none->Count(), 0);
  std::unique_ptr<DirFilesImpl> drive(newDirFiles("C:\\logs\\", 3));
  EXPECT_EQ(drive->Count(), 0);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::unique_ptr<DirFilesImpl> here(newDirFiles("*.log", 3));
  // Go back before comparing, so a mismatch cannot leave later tests in a folder that is about to
  // be removed.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(names(*here), (std::vector<std::string>{"c.log"}));
}
