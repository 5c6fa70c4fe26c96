/*
 * Splits Windows, Unix and UNC paths into parts and joins them again, then checks the helpers for
 * the module path, folders and files. Compose selects parts by bit flags: 1 is the drive or UNC
 * root, 2 the folder, 4 the name, 8 the extension and 16 the last folder's bare name;
 * getModulePathPart takes the same numbers. Tests that touch the disk work in a TempFolder. Two of
 * them change the current folder, which the whole process shares, and put it back at the end.
 */
#include "qvtoolslib/pathparts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/datadir.h"
#include "testing/tempfolder.h"

namespace {

struct SplitCase {
  const char* path;
  const char* drive;
  const char* folder;
  const char* name;
  const char* ext;
};

}  // namespace

TEST(PathParts, SplitsLocalForms) {
  // The extension starts at the last dot, so a.b.txt gives a.b and .txt, and in "x." the dot alone
  // is the extension. The folder keeps its closing separator and may mix both kinds of slash.
  const SplitCase cases[] = {
      {"C:\\proj\\plant.prj", "C:", "\\proj\\", "plant", ".prj"},
      {"C:plant.prj", "C:", "", "plant", ".prj"},
      {"/home/u/a.b.txt", "", "/home/u/", "a.b", ".txt"},
      {"rel\\dir/file", "", "rel\\dir/", "file", ""},
      {"\\data\\", "", "\\data\\", "", ""},
      {"x.", "", "", "x", "."},
      {"", "", "", "", ""},
      // Two separators inside a path do not make it a UNC path.
      {"C:\\a\\\\b\\c.txt", "C:", "\\a\\\\b\\", "c", ".txt"},
  };
  for (const auto& c : cases) {
    PathParts p(c.path);
    EXPECT_FALSE(p.unc) << c.path;
    EXPECT_STREQ(p.drive, c.drive) << c.path;
    EXPECT_STREQ(p.folder, c.folder) << c.path;
    EXPECT_STREQ(p.name, c.name) << c.path;
    EXPECT_STREQ(p.ext, c.ext) << c.path;
    EXPECT_STREQ(p.Compose(15), c.path) << "the parts join to the path";
  }
}

TEST(PathParts, ComposeChosenParts) {
  PathParts p("C:\\proj\\plant.prj");
  // Flags add up: 12 is 4 + 8, name and extension. Flag 16 wins over the rest, so 16 | 15 still
  // gives only proj.
  struct { int flags; const char* text; } cases[] = {
      {12, "plant.prj"}, {3, "C:\\proj\\"}, {16, "proj"}, {1, "C:"}, {2 | 4, "\\proj\\plant"}, {0, ""}, {16 | 15, "proj"}};
  for (auto c : cases) EXPECT_STREQ(p.Compose(c.flags), c.text) << c.flags;
  // Six bytes leave room for five characters and the terminator.
  char small[6];
  EXPECT_STREQ(p.Compose(15, small, sizeof(small)), "C:\\pr");
  EXPECT_STREQ(PathParts("\\a\\b\\").Compose(16), "b");
  EXPECT_STREQ(PathParts("f.txt").Compose(16), "");
  EXPECT_STREQ(PathParts("\\f.txt").Compose(16), "");
}

TEST(PathParts, SplitsUncPaths) {
  // The port goes into uncPort only. It is left out of uncRoot, so the composed path differs from
  // the input.
  PathParts p("\\\\host:8150\\share\\dir\\f.txt");
  EXPECT_TRUE(p.unc);
  EXPECT_STREQ(p.uncServer, "host");
  EXPECT_EQ(p.uncPort, 8150);
  EXPECT_STREQ(p.uncShare, "share");
  EXPECT_STREQ(p.uncRoot, "\\\\host\\share");
  EXPECT_STREQ(p.drive, "");
  EXPECT_STREQ(p.folder, "\\dir\\");
  EXPECT_STREQ(p.name, "f");
  EXPECT_STREQ(p.ext, ".txt");
  EXPECT_STREQ(p.Compose(15), "\\\\host\\share\\dir\\f.txt");
  EXPECT_STREQ(p.Compose(1), "\\\\host\\share");

  // Spaces are dropped from server and share, and a path without a port reports 0.
  PathParts q("\\\\ my host \\ sh are");
  EXPECT_TRUE(q.unc);
  EXPECT_STREQ(q.uncServer, "myhost");
  EXPECT_STREQ(q.uncShare, "share");
  EXPECT_EQ(q.uncPort, 0);
  EXPECT_STREQ(q.folder, "");
  EXPECT_STREQ(q.Compose(15), "\\\\myhost\\share");

  PathParts r("//srv/files/a.bin");
  EXPECT_TRUE(r.unc);
  EXPECT_STREQ(r.uncServer, "srv");
  EXPECT_STREQ(r.folder, "/");
  EXPECT_STREQ(r.name, "a");

  // With server and share both empty, the root is the two leading backslashes plus the one that
  // would stand between them.
  PathParts s("\\\\");
  EXPECT_TRUE(s.unc);
  EXPECT_STREQ(s.Compose(15), "\\\\\\");
}

TEST(PathParts, MakeFullUsesTheCurrentFolder) {
  TempFolder dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The folder is asked back from the system, which may report a temporary path with its links
  // resolved.
  std::string cwd = std::filesystem::current_path().string();
  PathParts p("plant.prj", true);
  EXPECT_STREQ(p.folder, (cwd + "/").c_str());
  EXPECT_STREQ(p.Compose(12), "plant.prj");
  PathParts q("./x/../y/plant.prj", true);
  EXPECT_STREQ(q.folder, (cwd + "/y/").c_str());
  PathParts r("C:\\a\\b.prj", true);
  EXPECT_STREQ(r.Compose(15), "C:\\a\\b.prj") << "a drive path is already full";
  ASSERT_EQ(chdir(old), 0);
}

TEST(PathParts, LongPathsAreCut) {
  std::string longPath = "/" + std::string(400, 'a') + ".txt";
  PathParts p(longPath.c_str());
  EXPECT_LT(std::string(p.Compose(15)).size(), 260u);
  PathParts q(("\\\\" + std::string(400, 's') + "\\x").c_str());
  EXPECT_EQ(std::string(q.uncServer).size(), 255u);
}

TEST(ModulePath, IsTheDataFolder) {
  TempFolder dir;
  // The test never creates data itself, so the last check shows that asking for the module path
  // does.
  ScopedEnv env("QV_DATA_DIR", dir / "data");
  EXPECT_EQ(std::string(getModulePathPart(3)), dir / "data/");
  EXPECT_EQ(std::string(getModulePathPart(4)), platform::programName());
  EXPECT_EQ(std::string(getModulePathPart(16)), "data");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
}

TEST(Folders, MakeDirectoryPath) {
  TempFolder dir;
  // Text after the last slash counts as a file name and gets no folder. A closing slash, as in
  // a/b/c/ below, makes the last part a folder too.
  EXPECT_TRUE(makeDirectoryPath((dir / "a/b").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a/b")) << "b is the name part";
  EXPECT_TRUE(makeDirectoryPath((dir / "a/b/c/x.txt").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(makeDirectoryPath((dir / "a/b/c/").c_str())) << "existing folders are fine";

  FILE* f = fopenFile((dir / "a/file").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_FALSE(makeDirectoryPath((dir / "a/file/sub/").c_str()));

  char old[4096];
  ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_TRUE(makeDirectoryPath("rel/one/"));
  ASSERT_EQ(chdir(old), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "rel/one")) << "relative folders stay relative";
}

TEST(Files, ExistsOpenAndHolder) {
  TempFolder dir;
  EXPECT_TRUE(fileExists(dir.path().c_str()));
  EXPECT_FALSE(fileExists((dir / "none").c_str()));
  EXPECT_FALSE(fileExists(nullptr));
  EXPECT_EQ(fopenFile((dir / "none").c_str(), "rb"), nullptr);
  {
    // The inner block ends the holder before the size is read, as the byte may wait in the stdio
    // buffer until the file is closed.
    FileHolder h(fopenFile((dir / "f.bin").c_str(), "wb+"));
    ASSERT_NE(h.File(), nullptr);
    fputs("x", h.File());
  }
  EXPECT_TRUE(fileExists((dir / "f.bin").c_str()));
  EXPECT_EQ(std::filesystem::file_size(dir / "f.bin"), 1u) << "the holder closed and flushed the file";
  FileHolder empty;
  EXPECT_TRUE(empty.Close());
}
