/*
 * Exercises named blob files on a real but temporary folder: writing, sizing, reading and
 * deleting, then the failures. The fixture points QV_DATA_DIR at that folder, and a blob called
 * NAME is expected there as NAME.bin. Size and read report failure as -1, write and delete as
 * false, and the error text comes back through the last argument.
 */
#include "qvtoolslib/blobfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/tempfolder.h"

namespace {

struct BlobFileTest : ::testing::Test {
  // The folder is declared before the variable that takes its path: members are built in this
  // order and destroyed in reverse, so the setting goes before the folder does.
  TempFolder dir;
  ScopedEnv env{"QV_DATA_DIR", dir.path()};
};

}  // namespace

TEST_F(BlobFileTest, WriteSizeReadDelete) {
  const char* error = nullptr;
  const std::string data = "non-volatile values";
  ASSERT_TRUE(writeBlobFile("NV_3_17", data.data(), static_cast<int32_t>(data.size()), &error));
  EXPECT_TRUE(std::filesystem::exists(dir / "NV_3_17.bin"));
  EXPECT_EQ(std::filesystem::status(dir / "NV_3_17.bin").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "values of other users' plants stay private";
  EXPECT_EQ(blobFileSize("NV_3_17"), static_cast<int32_t>(data.size()));

  // The zero fill ends the string compared below, since the 19 characters read bring no terminator
  // of their own.
  char buf[64] = {};
  EXPECT_EQ(readBlobFile("NV_3_17", buf, sizeof(buf), &error), static_cast<int32_t>(data.size()));
  EXPECT_EQ(std::string(buf), data);
  // With a buffer shorter than the file, the result is the count copied, 4, not the 19 bytes
  // stored.
  char small[4] = {};
  EXPECT_EQ(readBlobFile("NV_3_17", small, 4, &error), 4);
  EXPECT_EQ(std::string(small, 4), "non-");

  // Replacing keeps no trace of the longer old contents.
  ASSERT_TRUE(writeBlobFile("NV_3_17", "ab", 2, &error));
  EXPECT_EQ(blobFileSize("NV_3_17"), 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";

  EXPECT_TRUE(deleteBlobFile("NV_3_17", &error));
  EXPECT_FALSE(std::filesystem::exists(dir / "NV_3_17.bin"));
}

TEST_F(BlobFileTest, AbsentFilesGiveTheErrorTexts) {
  const char* error = nullptr;
  char buf[8];
  EXPECT_EQ(blobFileSize("missing"), -1);
  EXPECT_EQ(readBlobFile("missing", buf, sizeof(buf), &error), -1);
  EXPECT_STREQ(error, "Cannot open file for reading");
  error = nullptr;
  EXPECT_FALSE(deleteBlobFile("missing", &error));
  EXPECT_STREQ(error, "Error deleting file");
  // A folder of that name is not a blob file.
  std::filesystem::create_directory(dir / "folder.bin");
  error = nullptr;
  EXPECT_EQ(blobFileSize("folder"), -1);
  EXPECT_EQ(readBlobFile("folder", buf, sizeof(buf), &error), -1);
  EXPECT_STREQ(error, "Cannot open file for reading");
}

TEST_F(BlobFileTest, EmptyFile) {
  const char* error = nullptr;
  // A null pointer is accepted with length 0, and the empty file stays distinct from an absent
  // one: size 0, not -1.
  ASSERT_TRUE(writeBlobFile("empty", nullptr, 0, &error));
  EXPECT_EQ(blobFileSize("empty"), 0);
  char buf[4];
  EXPECT_EQ(readBlobFile("empty", buf, sizeof(buf), &error), 0);
}

TEST_F(BlobFileTest, NamesNeverLeaveTheDataFolder) {
  std::ofstream(dir / "outside.bin") << "x";
  std::filesystem::create_directory(dir / "sub");
  // With the data folder moved down to "sub", "../outside" would reach the real outside.bin, so a
  // name that got through would find or delete an existing file.
  ScopedEnv inner("QV_DATA_DIR", dir / "sub");
  const char* error = nullptr;
  char buf[8];
  // "x..y" is refused although it has no separator: two dots in a row are enough, while the single
  // dot of "Dev.1_NV" passes.
  for (const char* name : {"../outside", "..", "a/b", "a\\b", "/etc/passwd", "", "x..y"}) {
    EXPECT_FALSE(isValidBlobName(name)) << name;
    EXPECT_EQ(blobFileSize(name), -1) << name;
    EXPECT_EQ(readBlobFile(name, buf, sizeof(buf), &error), -1) << name;
    EXPECT_FALSE(writeBlobFile(name, "y", 1, &error)) << name;
    EXPECT_STREQ(error, "Cannot open file for writing");
    EXPECT_FALSE(deleteBlobFile(name, &error)) << name;
  }
  EXPECT_FALSE(isValidBlobName(nullptr));
  EXPECT_TRUE(std::filesystem::exists(dir / "outside.bin"));
  EXPECT_TRUE(isValidBlobName("Dev.1_NV"));
}

TEST_F(BlobFileTest, UnwritableFolderFails) {
  ScopedEnv inner("QV_DATA_DIR", "/proc/qv-no-such-folder");
  const char* error = nullptr;
  EXPECT_FALSE(writeBlobFile("x", "y", 1, &error));
  EXPECT_STREQ(error, "Cannot open file for writing");
}
