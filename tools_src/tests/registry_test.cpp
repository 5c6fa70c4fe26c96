/*
 * Checks reading text values from a registry key kept in an ini file. The fixture points
 * QV_KEYSTORE at a file in a temporary folder, and a test writes its store text before it opens
 * the key. Failures arrive as thrown C strings, and reading must neither create nor change the
 * store.
 */
#include "qvtoolslib/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/tempfolder.h"

namespace {

const char* kLocalComm = "SOFTWARE\\Brackwen\\Quorvel\\LocalComm";

struct RegistryTest : ::testing::Test {
  // Declared before env, whose initializer builds the store's path from it.
  TempFolder dir;
  ScopedEnv env{"QV_KEYSTORE", dir / "keystore.ini"};

  void writeStore(const char* text) { std::ofstream(dir / "keystore.ini") << text; }
};

}  // namespace

TEST_F(RegistryTest, ReadsTextValues) {
  writeStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LocalComm]\nTimeOut=sz:2500\nN=dword:5\n");
  RegistryKey key;
  key.Open(2, kLocalComm);
  EXPECT_STREQ(key.Path(), kLocalComm);
  char* text = nullptr;
  // The value is stored as TimeOut, so value names match without regard to case. On success the
  // caller owns the text and frees it with delete[].
  EXPECT_EQ(key.ReadString("timeout", text), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "2500");
  delete[] text;

  char keep[] = "unchanged";
  // Points at a stack array, so a failed read that replaced the pointer would show in the
  // comparisons below.
  char* out = keep;
  EXPECT_EQ(key.ReadString("N", out), 0) << "a number is not a text";
  EXPECT_EQ(out, keep);
  EXPECT_EQ(key.ReadString("Missing", out), 0);
  EXPECT_EQ(out, keep);
}

TEST_F(RegistryTest, MissingKeyFailsWithoutCreatingIt) {
  writeStore("[HKEY_CURRENT_USER\\SOFTWARE\\Brackwen\\Quorvel\\LocalComm]\nTimeOut=sz:1\n");
  auto before = std::filesystem::last_write_time(dir / "keystore.ini");
  auto size = std::filesystem::file_size(dir / "keystore.ini");
  const char* thrown = nullptr;
  try {
    RegistryKey key;
    key.Open(2, kLocalComm);  // the key exists only under another root
  } catch (const char* e) {
    thrown = e;
  }
  ASSERT_NE(thrown, nullptr);
  EXPECT_NE(std::strstr(thrown, "Registry Error:("), nullptr);
  EXPECT_NE(std::strstr(thrown, ") Opening key\n"), nullptr);
  // A rewrite with the same text would keep the size, so the time is compared too.
  EXPECT_EQ(std::filesystem::last_write_time(dir / "keystore.ini"), before);
  EXPECT_EQ(std::filesystem::file_size(dir / "keystore.ini"), size);
}

TEST_F(RegistryTest, NoStoreFileAndBadRootFail) {
  // Root 3 has no name; 1 and 2 are real roots that fail for want of a store.
  for (int root : {-1, 0, 1, 2, 3}) {
    bool threw = false;
    try {
      RegistryKey key;
      key.Open(root, kLocalComm);
    } catch (const char*) {
      threw = true;
    }
    EXPECT_TRUE(threw) << root;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "keystore.ini")) << "reading never creates the store";
}

TEST_F(RegistryTest, ReadingAnUnopenedKeyThrows) {
  RegistryKey key;
  char* text = nullptr;
  const char* thrown = nullptr;
  try {
    key.ReadString("X", text);
  } catch (const char* e) {
    thrown = e;
  }
  ASSERT_NE(thrown, nullptr);
  EXPECT_NE(std::strstr(thrown, "Getting value size for:X"), nullptr);
}

TEST(RegistryRoots, Names) {
  EXPECT_STREQ(registryRootName(0), "HKEY_CLASSES_ROOT");
  EXPECT_STREQ(registryRootName(1), "HKEY_CURRENT_USER");
  EXPECT_STREQ(registryRootName(2), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(registryRootName(3), nullptr);
}
