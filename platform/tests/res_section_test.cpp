// The resource section appended to executables: building, reading, the
// refusal of damaged or lying sections, and updating files in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/resbytes.h"
#include "platform/ressection.h"
#include "testing/tempfolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The section is told the image size because its footer records it, which lets a reader check that
// image, data, table and footer add up to the file.
std::vector<uint8_t> withSection(const std::vector<uint8_t>& image, const std::vector<ResSectionData>& res) {
  std::vector<uint8_t> file = image;
  std::vector<uint8_t> section = buildResSection(res, image.size());
  file.insert(file.end(), section.begin(), section.end());
  return file;
}

// A section written by hand, so that tests can make it lie with a valid CRC.
std::vector<uint8_t> handSection(const std::vector<uint8_t>& image, const std::vector<uint8_t>& data,
                                 const std::vector<ResSectionItem>& table, uint32_t count, uint32_t dataSize) {
  std::vector<uint8_t> body = data;
  // The writer appends to body itself, so the table lands right behind the data, 16 bytes for each
  // entry.
  ResWriter w(body);
  for (const ResSectionItem& it : table) {
    w.i32(it.type);
    w.i32(it.id);
    w.u32(it.offset);
    w.u32(it.size);
  }
  // The checksum covers data and table but not the footer, so a test can put false counts and
  // sizes there and the CRC still agrees.
  uint32_t crc = resCrc32(body.data(), body.size());
  std::vector<uint8_t> file = image;
  file.insert(file.end(), body.begin(), body.end());
  // The footer is 32 bytes: a mark, the version, the item count, the data size, the image size in
  // 8 bytes, the CRC and a closing mark. It comes last so that a reader can find it from the end
  // of the file.
  ResWriter f(file);
  f.u32(0x53525651);
  f.u32(1);
  f.u32(count);
  f.u32(dataSize);
  f.u64(image.size());
  f.u32(crc);
  f.u32(0x45525651);
  return file;
}

// The stream closes when the function returns, so the bytes are in the file before the caller goes
// on to read or update it.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string itemText(const ResSection& s, int type, int id) {
  const ResSectionItem* it = s.find(type, id);
  // A marker text for a missing item keeps it apart from an item that is there with size 0, which
  // gives an empty text.
  if (!it) return "<none>";
  return std::string(reinterpret_cast<const char*>(s.bytesOf(*it)), it->size);
}

}  // namespace

TEST(ResSection, BuildAndParseRoundTrip) {
  // The literal is split after \x7f because the E of ELF is a hex digit and would be drawn into
  // the escape.
  std::vector<uint8_t> image = bytesOf("\x7f" "ELF program bytes");
  std::vector<uint8_t> file = withSection(image, {{10, 104, bytesOf("project")}, {10, 106, bytesOf("")},
                                                  {6, 7001, bytesOf("text")}});
  ResSection s;
  ASSERT_TRUE(parseResSection(file.data(), file.size(), s));
  EXPECT_EQ(s.imageSize, image.size());
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(itemText(s, 10, 104), "project");
  EXPECT_EQ(itemText(s, 10, 106), "");
  EXPECT_EQ(itemText(s, 6, 7001), "text");
  EXPECT_EQ(s.find(10, 105), nullptr);
}

TEST(ResSection, EmptySectionIsValid) {
  std::vector<uint8_t> file = withSection(bytesOf("img"), {});
  ResSection s;
  // With no items only the 32-byte footer follows the image, and its count of 0 is as good as any
  // other.
  ASSERT_TRUE(parseResSection(file.data(), file.size(), s));
  EXPECT_TRUE(s.items.empty());
  EXPECT_EQ(s.imageSize, 3u);
}

TEST(ResSection, AnySingleDamagedByteIsDetected) {
  std::vector<uint8_t> image = bytesOf("image");
  std::vector<uint8_t> file = withSection(image, {{10, 1, bytesOf("abc")}, {3, 2, bytesOf("defgh")}});
  // The loop starts behind the image because only the section is guarded. Within it a flipped bit
  // in data or table upsets the CRC, and one in the footer upsets a mark, a size or the stored
  // CRC.
  for (size_t i = image.size(); i < file.size(); ++i) {
    std::vector<uint8_t> bad = file;
    bad[i] ^= 0x40;
    ResSection s;
    EXPECT_FALSE(parseResSection(bad.data(), bad.size(), s)) << "byte " << i;
    // A refusal leaves no half-read items behind.
    EXPECT_TRUE(s.items.empty());
  }
}

TEST(ResSection, TruncatedOrTooShortFilesHaveNoSection) {
  std::vector<uint8_t> file = withSection(bytesOf("image"), {{10, 1, bytesOf("abc")}});
  ResSection s;
  // The footer is taken from the last 32 bytes, so any cut shifts other bytes into its place, and
  // fewer than 32 bytes cannot hold one.
  for (size_t n = 0; n < file.size(); ++n) EXPECT_FALSE(parseResSection(file.data(), n, s)) << n;
  std::vector<uint8_t> longer = file;
  // One byte too many shifts the footer just as a cut does: the section must end exactly where the
  // file ends.
  longer.push_back(0);
  EXPECT_FALSE(parseResSection(longer.data(), longer.size(), s));
  EXPECT_FALSE(parseResSection(nullptr, 0, s));
}

TEST(ResSection, SectionsThatLieAreRefusedDespiteAValidCrc) {
  std::vector<uint8_t> img = bytesOf("img");
  std::vector<uint8_t> data = bytesOf("0123456789");
  // The data area is 10 bytes. Offset 8 with size 3 ends at 11, and offset 11 is outside even with
  // size 0. Offset 4 with size 0xFFFFFFFF adds up to 3 in 32 bits and would look valid, so the sum
  // must not be trusted to fit. The deltas falsify the footer alone: a count of 2 for one entry,
  // or a data size of 15 or 5.
  struct Case {
    const char* what;
    std::vector<ResSectionItem> table;
    int countDelta;
    int dataDelta;
  } cases[] = {
      {"entry past the data area", {{10, 1, 8, 3}}, 0, 0},
      {"offset past the data area", {{10, 1, 11, 0}}, 0, 0},
      {"size wrapping around", {{10, 1, 4, 0xFFFFFFFFu}}, 0, 0},
      {"same resource twice", {{10, 1, 0, 2}, {10, 1, 2, 2}}, 0, 0},
      {"count larger than the table", {{10, 1, 0, 2}}, 1, 0},
      {"data size larger than the data", {{10, 1, 0, 2}}, 0, 5},
      {"data size smaller than the data", {{10, 1, 0, 2}}, 0, -5},
  };
  for (const Case& c : cases) {
    uint32_t count = static_cast<uint32_t>(c.table.size() + c.countDelta);
    uint32_t dataSize = static_cast<uint32_t>(static_cast<int>(data.size()) + c.dataDelta);
    std::vector<uint8_t> file = handSection(img, data, c.table, count, dataSize);
    ResSection s;
    EXPECT_FALSE(parseResSection(file.data(), file.size(), s)) << c.what;
  }
  // The honest version of the same section is accepted.
  std::vector<uint8_t> good = handSection(img, data, {{10, 1, 0, 10}, {10, 2, 10, 0}}, 2, 10);
  ResSection s;
  // The second item has offset 10 and size 0. Starting exactly at the end of the data is allowed
  // when there is nothing to read.
  EXPECT_TRUE(parseResSection(good.data(), good.size(), s));
}

TEST(ResSection, ImageSizeMustMatchTheFile) {
  std::vector<uint8_t> file = handSection(bytesOf("img"), bytesOf("ab"), {{10, 1, 0, 2}}, 1, 2);
  // An image size claiming more than the file holds.
  std::vector<uint8_t> bad = file;
  // Sixteen bytes from the end is the lowest byte of the image size. It turns 3 into 255, while
  // the whole file has 3 + 2 + 16 + 32 = 53 bytes.
  bad[bad.size() - 16] = 0xFF;
  ResSectionFooter f;
  // Only the 32 footer bytes are passed, together with the size of the whole file, since the sizes
  // inside are checked against that total.
  EXPECT_FALSE(parseResSectionFooter(bad.data() + bad.size() - 32, bad.size(), f));
  EXPECT_TRUE(parseResSectionFooter(file.data() + file.size() - 32, file.size(), f));
  EXPECT_EQ(f.count, 1u);
  EXPECT_EQ(f.dataSize, 2u);
  EXPECT_EQ(f.imageSize, 3u);
}

TEST(ResSection, ReadFromFileMatchesParse) {
  TempFolder dir("qvres");
  std::string path = dir.file("prog");
  writeFile(path, withSection(bytesOf("image"), {{10, 104, bytesOf("abc")}}));
  ResSection s;
  ASSERT_TRUE(readResSectionOfFile(path, s));
  EXPECT_EQ(itemText(s, 10, 104), "abc");
  EXPECT_FALSE(readResSectionOfFile(dir.file("missing"), s));
  // This text is 47 bytes, longer than a footer, so it has to be refused for its contents and not
  // for its length.
  writeFile(path, bytesOf("no section here at all, just bytes of a program"));
  EXPECT_FALSE(readResSectionOfFile(path, s));
  // The same object held an item from the first read, and a failed read must clear it.
  EXPECT_TRUE(s.items.empty());
}

TEST(ResSectionUpdate, AddsReplacesAndKeepsTheImage) {
  TempFolder dir("qvres");
  std::string path = dir.file("viewer");
  std::vector<uint8_t> image = bytesOf("\x7f" "ELF viewer program");
  writeFile(path, image);
  ::chmod(path.c_str(), 0750);
  ResUpdateError err;
  std::vector<uint8_t> project = bytesOf("project v1");
  ASSERT_TRUE(updateExecutableResource(path, 10, 104, project.data(), 10, err)) << err.message;
  std::vector<uint8_t> settings = bytesOf("HomePage=Main\n");
  ASSERT_TRUE(updateExecutableResource(path, 10, 106, settings.data(), 14, err)) << err.message;
  // The new text is longer than the one it replaces, so the item cannot be overwritten in place
  // and the offsets behind it have to be worked out again.
  std::vector<uint8_t> project2 = bytesOf("project v2, longer");
  ASSERT_TRUE(updateExecutableResource(path, 10, 104, project2.data(), 18, err)) << err.message;

  std::vector<uint8_t> file = readFile(path);
  // Needed before the comparison below, which would run past the end of a file shorter than the
  // image.
  ASSERT_GE(file.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));
  ResSection s;
  ASSERT_TRUE(parseResSection(file.data(), file.size(), s));
  EXPECT_EQ(s.imageSize, image.size());
  EXPECT_EQ(s.items.size(), 2u);
  EXPECT_EQ(itemText(s, 10, 104), "project v2, longer");
  EXPECT_EQ(itemText(s, 10, 106), "HomePage=Main\n");
  // One section, not one per update.
  EXPECT_EQ(file.size(), image.size() + 18 + 14 + 2 * 16 + 32);

  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type bits. The update must carry the mode over, or the viewer could
  // lose its execute permission.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(ResSectionUpdate, DamagedSectionBecomesPartOfTheImage) {
  TempFolder dir("qvres");
  std::string path = dir.file("viewer");
  std::vector<uint8_t> damaged = withSection(bytesOf("image"), {{10, 1, bytesOf("old")}});
  // The image takes bytes 0 to 4, so byte 6 is the second letter of "old" and the CRC no longer
  // agrees.
  damaged[6] ^= 1;  // inside the data area
  writeFile(path, damaged);
  ResUpdateError err;
  uint8_t b = 'x';
  ASSERT_TRUE(updateExecutableResource(path, 10, 2, &b, 1, err));
  ResSection s;
  ASSERT_TRUE(readResSectionOfFile(path, s));
  // Nothing of the file is cut away when its section cannot be read: all 5 + 3 + 16 + 32 = 56
  // bytes count as image, and the new section follows them. Item 1 is then out of reach.
  EXPECT_EQ(s.imageSize, damaged.size());
  EXPECT_EQ(s.find(10, 1), nullptr);
  EXPECT_EQ(itemText(s, 10, 2), "x");
}

TEST(ResSectionUpdate, FailuresNameTheirStepAndLeaveTheFile) {
  TempFolder dir("qvres");
  ResUpdateError err;
  uint8_t b = 1;
  EXPECT_FALSE(updateExecutableResource(dir.file("missing"), 10, 1, &b, 1, err));
  // The step tells the caller how far the update came: a path that is missing or is a folder fails
  // at the beginning, before any resource is looked at.
  EXPECT_EQ(err.step, ResUpdateStep::kBegin);
  EXPECT_EQ(err.message, "No such file or directory");
  EXPECT_FALSE(updateExecutableResource(dir.path(), 10, 1, &b, 1, err));
  EXPECT_EQ(err.step, ResUpdateStep::kBegin);

  std::string path = dir.file("prog");
  writeFile(path, bytesOf("image"));
  // A null pointer with a size of 5 has no bytes to store. The file itself is fine, so the failure
  // belongs to the update step, and the file keeps its contents.
  EXPECT_FALSE(updateExecutableResource(path, 10, 1, nullptr, 5, err));
  EXPECT_EQ(err.step, ResUpdateStep::kUpdate);
  EXPECT_EQ(readFile(path), bytesOf("image"));
}
