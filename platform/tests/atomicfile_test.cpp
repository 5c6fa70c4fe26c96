// The streamed form of the safe file replacement: a writer that seeks back
// over bytes already passed to the file, or past the end, must get the same
// bytes a memory image would hold; a writer that gives up or throws leaves
// the old file as it was and no temporary beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

}  // namespace
