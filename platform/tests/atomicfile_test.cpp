// The streamed form of the safe file replacement: a writer that seeks back
// over bytes already passed to the file, or past the end, must get the same
// bytes a memory image would hold; a writer that gives up or throws leaves
// the old file as it was and no temporary beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/atomicfile.h"
#include "testing/tempfolder.h"

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t entriesIn(const std::string& folder) {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it) ++n;
  return n;
}

// A run of small writes a few buffers long, its head mended at the end.
std::string writeRecords(platform::FileSink& sink, int count) {
  std::string image = "????";
  sink.write("????", 4);
  for (int i = 0; i < count; ++i) {
    const std::string r = "record " + std::to_string(i) + ";";
    sink.write(r.data(), r.size());
    image += r;
  }
  sink.seek(0);
  sink.write("HEAD", 4);
  sink.seek(sink.size());
  image.replace(0, 4, "HEAD");
  return image;
}

TEST(FileSink, BytesSoughtBackOverReachTheFile) {
  TempFolder folder("qvsink");
  const std::string path = folder / "f";
  std::string expected;
  auto s = platform::replaceFileWith(
      path, [&](platform::FileSink& sink) { return !(expected = writeRecords(sink, 200000)).empty(); }, 0600);
  ASSERT_TRUE(s.ok()) << s.text();
  ASSERT_GT(expected.size(), 4u * platform::FileSink::kBufferSize);
  EXPECT_EQ(readText(path), expected);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(FileSink, BigWritesAndSeeksPastTheEndKeepTheirPlaces) {
  TempFolder folder("qvsink");
  const std::string path = folder / "f";
  const std::string big(platform::FileSink::kBufferSize + 3, 'b');
  auto s = platform::replaceFileWith(
      path,
      [&](platform::FileSink& sink) {
        sink.write("ab", 2);
        sink.write(big.data(), big.size());
        sink.seek(1);
        sink.write("X", 1);  // inside the big write, already in the file
        sink.seek(sink.size() + 5);
        sink.write("z", 1);
        return sink.seek(sink.size() + 2);  // ends in zero bytes
      },
      0644);
  ASSERT_TRUE(s.ok()) << s.text();
  const std::string expected = "aX" + big + std::string(5, '\0') + "z" + std::string(2, '\0');
  EXPECT_EQ(readText(path), expected);
}

TEST(FileSink, AWriterThatGivesUpOrThrowsLeavesTheOldFile) {
  TempFolder folder("qvsink");
  const std::string path = folder / "f";
  folder.write("f", "old bytes");
  auto s = platform::replaceFileWith(
      path, [](platform::FileSink& sink) { return writeRecords(sink, 100000).empty(); }, 0600);
  EXPECT_EQ(s.step, platform::ReplaceStep::kWrite);
  EXPECT_THROW(platform::replaceFileWith(
                   path,
                   [](platform::FileSink& sink) -> bool {
                     writeRecords(sink, 100000);
                     throw std::runtime_error("stop");
                   },
                   0600),
               std::runtime_error);
  EXPECT_EQ(readText(path), "old bytes");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

bool replaceWith(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  return platform::replaceFileParts(path, {{bytes.data(), bytes.size()}}, mode).ok();
}

TEST(SafeReplace, ASaveThroughALinkUpdatesItsTargetAndKeepsTheLink) {
  TempFolder folder("qvlink");
  std::filesystem::create_directory(folder / "real");
  folder.write("real/plant.prj", "old");
  // A relative link to a relative link to the file.
  ASSERT_EQ(::symlink("real/plant.prj", (folder / "inner").c_str()), 0);
  ASSERT_EQ(::symlink("inner", (folder / "plant.prj").c_str()), 0);
  ASSERT_TRUE(replaceWith(folder / "plant.prj", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "plant.prj"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "inner"));
  EXPECT_EQ(readText(folder / "real/plant.prj"), "new");
  EXPECT_EQ(namesIn(folder / "real"), std::set<std::string>{"plant.prj"});
  // A link whose file is not there yet makes it.
  ASSERT_EQ(::symlink("real/made.prj", (folder / "made").c_str()), 0);
  ASSERT_TRUE(replaceWith(folder / "made", "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "made"));
  EXPECT_EQ(readText(folder / "real/made.prj"), "made");
}

TEST(SafeReplace, ALinkLoopIsRefusedAndLeftAlone) {
  TempFolder folder("qvlink");
  ASSERT_EQ(::symlink("b", (folder / "a").c_str()), 0);
  ASSERT_EQ(::symlink("a", (folder / "b").c_str()), 0);
  auto s = platform::replaceFileParts(folder / "a", {{"x", 1}}, 0600);
  EXPECT_EQ(s.step, platform::ReplaceStep::kCreate);
  EXPECT_EQ(s.error, ELOOP);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "a"));
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"a", "b"}));
}

// Temporaries of killed saves of the same file go at the next save; those
// of other files, files of like names and the temporary of a save still
// running stay.
TEST(SafeReplace, TheNextSaveRemovesTemporariesOfKilledSaves) {
  TempFolder folder("qvstale");
  for (const char* name : {"plant.prj.qvsave-a1B2c3", "plant.prj.qvsave-ZZZZZZ", "plant.prj.qvsave-abc",
                           "plant.prj.qvsave-abcdefg", "plant.prj.backup", "other.prj.qvsave-a1B2c3", "running"})
    folder.write(name, "passwords");
  ASSERT_EQ(::rename((folder / "running").c_str(), (folder / "plant.prj.qvsave-RUNNIN").c_str()), 0);
  const int running = ::open((folder / "plant.prj.qvsave-RUNNIN").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  ASSERT_EQ(::mkdir((folder / "plant.prj.qvsave-folder").c_str(), 0700), 0);

  ASSERT_TRUE(replaceWith(folder / "plant.prj", "new"));
  ::close(running);
  EXPECT_EQ(namesIn(folder.path()),
            (std::set<std::string>{"plant.prj", "plant.prj.qvsave-abc", "plant.prj.qvsave-abcdefg", "plant.prj.backup",
                                   "other.prj.qvsave-a1B2c3", "plant.prj.qvsave-RUNNIN", "plant.prj.qvsave-folder"}));
}

}  // namespace

namespace {

// A save over a file keeps the mode its owner gave it (links followed); a
// new file, a folder or nothing at all gets the fallback.
TEST(SafeReplace, ModeOfAnExistingFile) {
  TempFolder dir("qvmode");
  const std::string file = dir.file("p.prj");
  ASSERT_TRUE(platform::replaceFile(file, "a", 1, nullptr, true));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(file.c_str(), dir.file("link.prj").c_str()), 0);
  struct Case {
    std::string path;
    mode_t expected;
  } cases[] = {{file, 0640}, {dir.file("link.prj"), 0640}, {dir.file("new.prj"), 0600}, {dir.file(""), 0600}};
  for (const Case& c : cases) EXPECT_EQ(platform::modeOfExisting(c.path, 0600), c.expected) << c.path;
  ASSERT_TRUE(platform::replaceFileParts(file, {{"bb", 2}}, platform::modeOfExisting(file, 0600)).ok());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readText(file), "bb");
}

}  // namespace

namespace {

// A group the test may give a file other than its own: any as root, else a
// second group it belongs to; false when there is none.
bool anotherGroup(gid_t& gid) {
  if (::geteuid() == 0) {
    gid = ::getegid() + 4242;
    return true;
  }
  gid_t groups[256];
  const int n = ::getgroups(256, groups);
  for (int i = 0; i < n; ++i) {
    if (groups[i] != ::getegid()) {
      gid = groups[i];
      return true;
    }
  }
  return false;
}

// A save over a shared file keeps its group as it keeps its mode.
TEST(SafeReplace, GroupOfAnExistingFileIsKept) {
  gid_t group = 0;
  if (!anotherGroup(group)) GTEST_SKIP() << "the test's user belongs to no second group to give the file";
  TempFolder dir("qvgroup");
  const std::string file = dir.file("p.prj");
  ASSERT_TRUE(platform::replaceFile(file, "a", 1, nullptr, true));
  ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(platform::replaceFileParts(file, {{"bb", 2}}, platform::modeOfExisting(file, 0600)).ok());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readText(file), "bb");
}

// A saver outside the file's group cannot keep it: the new file is in the
// saver's group, which then gets what others get, never the old group's
// rights. A child process plays such a user (root is needed to become one).
TEST(SafeReplace, AGroupTheSaverMayNotGiveIsNotOpenedToTheSaversOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing a user outside the file's group needs root";
  const uid_t user = 65534;
  const gid_t own = 65534;
  const gid_t foreign = 4243;
  TempFolder dir("qvgroupx");
  const std::string file = dir.file("p.prj");
  ASSERT_TRUE(platform::replaceFile(file, "a", 1, nullptr));
  ASSERT_EQ(::chown(dir.path().c_str(), user, own), 0);
  ASSERT_EQ(::chown(file.c_str(), user, foreign), 0);
  const struct {
    mode_t before, after;
  } cases[] = {{0640, 0600}, {0664, 0644}, {0604, 0644}};
  for (const auto& c : cases) {
    ASSERT_EQ(::chown(file.c_str(), user, foreign), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool asUser = ::setgroups(0, nullptr) == 0 && ::setgid(own) == 0 && ::setuid(user) == 0;
      const bool saved =
          asUser && platform::replaceFileParts(file, {{"bb", 2}}, platform::modeOfExisting(file, 0600)).ok();
      ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::oct << c.before;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, own) << std::oct << c.before;
    EXPECT_EQ(st.st_mode & 0777, c.after) << std::oct << c.before;
    EXPECT_EQ(readText(file), "bb");
  }
}

}  // namespace
