/*
 * Checks a table of name and value settings that is filled from text, a settings file or a header
 * with defines, read by typed getters and saved again. Names are matched without regard to case,
 * and an unknown name gives an empty string from Lookup. Several tests write small files in a
 * temporary folder and compare the saved bytes, since the format on disk must survive a save and a
 * load.
 */
#include "qvtoolslib/lognamemgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "testing/tempfolder.h"

namespace {

using Mgr = std::unique_ptr<LogNameMgr>;

Mgr make(const char* text) { return Mgr(newLogNameMgr(text)); }

// Binary mode keeps the bytes as they are, so line ends and the byte BB can be compared exactly.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(LogNameMgr, LineRules) {
  // The lines show the rules: a leading ! or an empty name drops the line, only the first =
  // splits, and blanks around name and value are trimmed.
  Mgr m = make(
      "Name = Value\n!Hidden=1\n=NoName\nNoEquals\n  Spaced  =  a b  \r\nEmpty=\n"
      "Ratio=a=b\nA=1\na=2\nList=x,\n  ,\t\n");
  EXPECT_STREQ(m->Lookup("name"), "Value");
  EXPECT_STREQ(m->Lookup("!Hidden"), "");
  EXPECT_STREQ(m->Lookup("Hidden"), "");
  EXPECT_STREQ(m->Lookup("NoEquals"), "");
  EXPECT_STREQ(m->Lookup("SPACED"), "a b");
  EXPECT_STREQ(m->Lookup("Ratio"), "a=b");
  EXPECT_STREQ(m->Lookup("A"), "2") << "a later line replaces the value, ignoring case";
  EXPECT_STREQ(m->Lookup("List"), "x") << "the comma is a trimmed separator";
  // The marker 77 shows that an empty or missing setting leaves the caller's number alone.
  int32_t i = 77;
  EXPECT_FALSE(m->GetInt("Empty", i));
  EXPECT_EQ(i, 77);
  EXPECT_FALSE(m->GetInt("Missing", i));
  EXPECT_TRUE(m->GetInt("a", i));
  EXPECT_EQ(i, 2);
}

TEST(LogNameMgr, TextNeedsFinalLineFeedAndLongLinesAreCut) {
  // In text given directly, a last line without a line feed is not read, so B stays unknown.
  Mgr m = make("A=1\nB=2");
  EXPECT_STREQ(m->Lookup("A"), "1");
  EXPECT_STREQ(m->Lookup("B"), "");
  std::string longLine = "Long=" + std::string(2000, 'x') + "\n";
  m->LoadText(longLine.c_str());
  // A line is cut at 1023 characters; the 5 of "Long=" leave 1018 for the value.
  EXPECT_EQ(std::string(m->Lookup("Long")).size(), 1023u - 5u);
  m->LoadText(nullptr);
  Mgr n = make(nullptr);
  EXPECT_STREQ(n->Lookup("A"), "");
}

TEST(LogNameMgr, ByteBBIsALineFeedBothWays) {
  Mgr m = make("Text=first\xBBsecond\n");
  EXPECT_STREQ(m->Lookup("Text"), "first\nsecond");
  TempFolder dir;
  // The line feed inside the value is saved as byte BB. Written as it is, it would start a new
  // line and load as a setting named Evil.
  m->SetString("Inject", "x\nEvil=1");
  ASSERT_TRUE(m->Save((dir / "s.txt").c_str()));
  // The literal is split after the byte because the E of Evil would otherwise be read as part of
  // the hex number.
  EXPECT_EQ(readAll(dir / "s.txt"), "Inject=x\xBB" "Evil=1\nText=first\xBBsecond\n");
  Mgr r = make("");
  ASSERT_TRUE(r->LoadFile((dir / "s.txt").c_str()));
  EXPECT_STREQ(r->Lookup("Inject"), "x\nEvil=1");
  EXPECT_STREQ(r->Lookup("Evil"), "") << "a value cannot add a setting";
  EXPECT_STREQ(r->Lookup("Text"), "first\nsecond");
}

TEST(LogNameMgr, Getters) {
  // I=42x reads as 42, so trailing text is ignored. In Q, quotes protect a comma, a doubled quote
  // stands for one, and two commas in a row make an empty field.
  Mgr m = make("I=42x\nF=2.5\nB1=On\nB2=yes\nB3=TRUE\nS=hello world\nItems=a, b ,c\nQ=\"1,5\",2,,\"say \"\"hi\"\"\"\n");
  int32_t i = 0;
  EXPECT_TRUE(m->GetInt("i", i));
  EXPECT_EQ(i, 42);
  float f = 0;
  EXPECT_TRUE(m->GetFloat("F", f));
  EXPECT_FLOAT_EQ(f, 2.5f);
  struct { const char* name; bool value; } bools[] = {{"B1", true}, {"B2", false}, {"B3", true}};
  for (auto c : bools) {
    // Start from the opposite value so that a getter that writes nothing is noticed. On and TRUE
    // count as true, yes as false.
    bool b = !c.value;
    EXPECT_TRUE(m->GetBool(c.name, b)) << c.name;
    EXPECT_EQ(b, c.value) << c.name;
  }
  char* copy = nullptr;
  ASSERT_TRUE(m->GetNewString("S", copy));
  EXPECT_STREQ(copy, "hello world");
  delete[] copy;
  // Six bytes hold five characters and the zero, so the text is cut and the call still succeeds.
  char buf[6];
  EXPECT_TRUE(m->GetString("S", buf, sizeof(buf)));
  EXPECT_STREQ(buf, "hello");

  // Starting with null pointers lets the test see which entries were filled, and makes delete[]
  // harmless for the rest. Filled entries belong to the caller.
  char* texts[5] = {};
  EXPECT_TRUE(m->GetStringArray("Items", texts, 5));
  EXPECT_STREQ(texts[0], "a");
  EXPECT_STREQ(texts[1], "b");
  EXPECT_STREQ(texts[2], "c");
  EXPECT_EQ(texts[3], nullptr);
  for (char* t : texts) delete[] t;
  char* q[5] = {};
  EXPECT_TRUE(m->GetStringArray("Q", q, 2)) << "only the first count fields";
  EXPECT_STREQ(q[0], "1,5");
  EXPECT_STREQ(q[1], "2");
  EXPECT_EQ(q[2], nullptr);
  for (char* t : q) delete[] t;
  char* all[5] = {};
  EXPECT_TRUE(m->GetStringArray("Q", all, 5));
  EXPECT_STREQ(all[2], "");
  EXPECT_STREQ(all[3], "say \"hi\"");
  for (char* t : all) delete[] t;
  EXPECT_FALSE(m->GetStringArray("Missing", texts, 5));
}

TEST(LogNameMgr, SetAndSaveInNameOrder) {
  Mgr m = make("");
  m->SetInt("zeta", -5);
  m->SetFloat("Alpha", 1.5f);
  m->SetString("beta", "b");
  // The value is replaced but the first spelling of the name stays, so the saved line is beta=B.
  m->SetString("BETA", "B");
  EXPECT_STREQ(m->Lookup("zeta"), "-5");
  EXPECT_STREQ(m->Lookup("alpha"), "1.500000");
  TempFolder dir;
  ASSERT_TRUE(m->Save((dir / "out.txt").c_str()));
  EXPECT_EQ(readAll(dir / "out.txt"), "Alpha=1.500000\nbeta=B\nzeta=-5\n");
  // The saved file may be read and written by its owner only, with no rights for group or others.
  EXPECT_EQ(std::filesystem::status(dir / "out.txt").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_FALSE(m->Save((dir / "no/such/folder.txt").c_str()));
  EXPECT_FALSE(m->LoadFile((dir / "missing.txt").c_str()));
  EXPECT_STREQ(m->Lookup("beta"), "B") << "a missing file leaves the table";
}

TEST(LogNameMgr, LoadFileReadsLongLinesInPieces) {
  TempFolder dir;
  // The long line fills one piece of 1023 characters exactly, so the next piece starts at Tail=t
  // and is read as a setting of its own.
  std::ofstream(dir / "in.txt") << "A = 1\n" << std::string(1023, 'y') << "Tail=t\nLast=z";
  Mgr m = make("");
  ASSERT_TRUE(m->LoadFile((dir / "in.txt").c_str()));
  EXPECT_STREQ(m->Lookup("A"), "1");
  EXPECT_STREQ(m->Lookup("Tail"), "t") << "the rest of a long line is read as the next piece";
  EXPECT_STREQ(m->Lookup("Last"), "z") << "a file's last line needs no line feed";
}

TEST(LogNameMgr, LoadDefines) {
  TempFolder dir;
  // Only a lower-case #define at the start of a line and followed by a space counts, so the tab,
  // the upper-case and the commented lines give nothing. The value ends at the next blank: X gets
  // 1, not 1 2. Quotes allow a blank inside a name.
  std::ofstream(dir / "names.h") << "#define X 1 2\n#define\tT 3\n#define  NAME   12\n#DEFINE Y 1\n#define Z\n"
                                   "// #define C 4\n#define \"Q R\" 5\n";
  Mgr m = make("");
  ASSERT_TRUE(m->LoadDefines((dir / "names.h").c_str()));
  EXPECT_STREQ(m->Lookup("X"), "1");
  EXPECT_STREQ(m->Lookup("T"), "");
  EXPECT_STREQ(m->Lookup("name"), "12");
  EXPECT_STREQ(m->Lookup("Y"), "");
  EXPECT_STREQ(m->Lookup("Z"), "");
  EXPECT_STREQ(m->Lookup("C"), "");
  EXPECT_STREQ(m->Lookup("Q R"), "5");
  EXPECT_FALSE(m->LoadDefines((dir / "missing.h").c_str()));
}
