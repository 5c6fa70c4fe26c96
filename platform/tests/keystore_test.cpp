/*
 * Exercises the key store from text to disk: Parse fills a KeyStore, Find reads it back, SetText
 * and SetNumber add entries, Serialize turns the store into text that a second store can parse,
 * and saveKeyStore and loadKeyStore carry it through a file. The last two tests turn to the places
 * such files live, which follow environment variables and the program name. Those tests set
 * process-wide state, so each override is held in a scope and the program name is put back to
 * empty after use.
 */
#include "platform/keystore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/datadir.h"
#include "testing/tempfolder.h"

using namespace platform;

namespace {

const char* kLocalComm = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LocalComm";

}  // namespace

TEST(KeyStore, ParsesKeysAndValuesIgnoringCase) {
  KeyStore s;
  s.Parse("; a comment\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\LocalComm]\r\n"
          "TimeOut=sz:2500\n  Retries = dword:7\nBlob=hex:0102\nnoequals\n"
          "[broken\nLost=sz:x\n[HKEY_CURRENT_USER/x/]\nA=sz: spaced \n");
  const KeyValues* v = s.Find("hkey_local_machine\\software\\BRACKWEN\\quorvel\\localcomm");
  ASSERT_NE(v, nullptr);
  // Three entries are TimeOut, Retries and Blob. The line without '=' adds nothing, and Lost,
  // which follows a header with no closing bracket, does not fall into the key that came before
  // it.
  EXPECT_EQ(v->size(), 3u);
  EXPECT_EQ(v->at("timeout").kind, KeyValueKind::Text);
  EXPECT_EQ(v->at("TIMEOUT").text, "2500");
  EXPECT_EQ(v->at("Retries").kind, KeyValueKind::Number);
  EXPECT_EQ(v->at("Retries").number, 7u);
  EXPECT_EQ(v->at("Blob").kind, KeyValueKind::Other);
  // '/' counts as '\' and end separators are dropped.
  const KeyValues* u = s.Find("HKEY_CURRENT_USER\\X");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->at("A").text, " spaced ") << "text after sz: is kept as written";
  // A key exists only where a header names it: LocalComm does not bring its parent SOFTWARE into
  // being.
  EXPECT_FALSE(s.HasKey("HKEY_LOCAL_MACHINE\\SOFTWARE"));
}

TEST(KeyStore, RefusesWhatTheFileCannotHold) {
  KeyStore s;
  // The file is made of lines, so a line break in a value would end the entry early. A '=' in a
  // name would move the point where name and value split, and a key holding a bracket and a line
  // break would write a second header.
  EXPECT_FALSE(s.SetText(kLocalComm, "A", "two\nlines"));
  EXPECT_FALSE(s.SetText(kLocalComm, "A=B", "x"));
  EXPECT_FALSE(s.SetText(kLocalComm, "", "x"));
  EXPECT_FALSE(s.SetText("K]\n[Other", "A", "x"));
  // Four refused writes leave no trace, not even an empty key.
  EXPECT_FALSE(s.HasKey(kLocalComm));
  // Only the name is barred from holding '='. In a value '=' and ';' survive the round trip, so
  // the split is at the first '=' and ';' opens no comment in mid-line.
  EXPECT_TRUE(s.SetText(kLocalComm, "A", "x=y;z"));
  // The largest 32-bit value, which a signed conversion on the way out or back would spoil.
  EXPECT_TRUE(s.SetNumber(kLocalComm, "N", 4294967295u));
  KeyStore t;
  t.Parse(s.Serialize());
  EXPECT_EQ(t.Find(kLocalComm)->at("A").text, "x=y;z");
  EXPECT_EQ(t.Find(kLocalComm)->at("N").number, 4294967295u);
}

// A store edited on another system: the same keys whatever ends its lines.
TEST(KeyStore, ReadsEveryLineEnd) {
  struct Case {
    const char* name;
    const char* eol;
  };
  const Case cases[] = {{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}, {"mixed CR LF", "\r\n\r"}};
  for (const Case& c : cases) {
    // The last line has no line end, so its entry must be taken when the text runs out. In the
    // mixed case every break is CR LF CR, which adds blank lines that have to be skipped.
    std::string text = std::string("[") + kLocalComm + "]" + c.eol + "TimeOut=sz:2500" + c.eol + "Retries=dword:7" +
                       c.eol + c.eol + "[HKEY_CURRENT_USER\\x]" + c.eol + "A=sz:a b";
    KeyStore s;
    s.Parse(text);
    const KeyValues* v = s.Find(kLocalComm);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->size(), 2u) << c.name;
    EXPECT_EQ(v->at("TimeOut").text, "2500") << c.name;
    EXPECT_EQ(v->at("Retries").number, 7u) << c.name;
    const KeyValues* u = s.Find("HKEY_CURRENT_USER\\x");
    ASSERT_NE(u, nullptr) << c.name;
    EXPECT_EQ(u->at("A").text, "a b") << c.name;
  }
}

TEST(KeyStore, FileIsPrivate) {
  TempFolder dir("qvplat");
  std::string path = dir.file("keystore.ini");
  KeyStore s;
  ASSERT_TRUE(s.SetText(kLocalComm, "Password", "secret"));
  std::string error;
  ASSERT_TRUE(saveKeyStore(path, s, &error)) << error;
  // The mask leaves the nine permission bits, and these must be exactly 0600: the store may hold a
  // password, so group and others get nothing.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(KeyStore, SavesAndLoadsThroughTheFile) {
  TempFolder dir("qvplat");
  // The folder sub does not exist yet, so saving has to create it before it writes the file.
  std::string path = dir.file("sub/keystore.ini");
  KeyStore empty;
  std::string error;
  EXPECT_TRUE(loadKeyStore(path, &empty, &error)) << "a missing file is an empty store";
  EXPECT_FALSE(empty.HasKey(kLocalComm));
  KeyStore s;
  ASSERT_TRUE(s.SetText(kLocalComm, "TimeOut", "1500"));
  ASSERT_TRUE(saveKeyStore(path, s, &error)) << error;
  KeyStore r;
  ASSERT_TRUE(loadKeyStore(path, &r, &error));
  EXPECT_EQ(r.Find(kLocalComm)->at("TimeOut").text, "1500");
}

TEST(KeyStore, PathFromEnvironmentOrSuiteFolder) {
  {
    ScopedEnv store("QV_KEYSTORE", "/some/where.ini");
    EXPECT_EQ(keyStorePath(), "/some/where.ini");
  }
  // From here the fallbacks are tried in order: without QV_KEYSTORE the path comes from
  // XDG_DATA_HOME, and without that from HOME with .local/share added.
  ScopedEnv store("QV_KEYSTORE", nullptr);
  ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(keyStorePath(), "/xdg/quorvel/keystore.ini");
  ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(keyStorePath(), "/home/someone/.local/share/quorvel/keystore.ini");
}

TEST(DataFolder, OverrideDefaultAndCreation) {
  TempFolder folder("qvplat");
  const std::string& dir = folder.path();
  {
    // The value has no end separator and neither level exists: dataFolder() adds the '/' and
    // creates both a and b.
    ScopedEnv data("QV_DATA_DIR", (dir + "/a/b").c_str());
    EXPECT_EQ(dataFolder(), dir + "/a/b/");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/a/b"));
  }
  {
    ScopedEnv data("QV_DATA_DIR", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", (dir + "/xdg").c_str());
    setProgramName("Tolvik");
    EXPECT_EQ(dataFolder(), dir + "/xdg/quorvel/Tolvik/");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/xdg/quorvel/Tolvik"));
    // The empty name drops Tolvik, after which programName() gives the test program's own name.
    // Left set, it would fail the check below.
    setProgramName("");
  }
  EXPECT_EQ(programName(), "qvplatform_tests");
  // A file in the way is reported.
  std::FILE* f = std::fopen((dir + "/file").c_str(), "w");
  std::fclose(f);
  // A regular file stands where the first folder would be, so x cannot be made beneath it.
  EXPECT_FALSE(makeFolders(dir + "/file/x"));
}
