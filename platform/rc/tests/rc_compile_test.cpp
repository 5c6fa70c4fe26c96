// The resource compiler on scripts held in memory: each statement kind,
// the preprocessor and the error messages.
#include "platform/rc/tests/rc_test_util.h"

using namespace rctest;
using namespace platform;

// A plain number takes two bytes, low byte first, and the L suffix makes it four. Plain strings
// take one byte a character and L strings two, and no terminator is added.
TEST(RcData, InlineWordsLongsAndStrings) {
  qvrc::RcScript s = compile(
      "1 RCDATA\nBEGIN\n  1, 0x1234, -1, 0x89ABCDEFL, 2L,\n  \"ab\" \"c\\0\", L\"hi\"\nEND\n"
      "2 RCDATA DISCARDABLE { 65535 }\n");
  const qvrc::CompiledResource* r = findRes(s, kResRCData, 1);
  ASSERT_NE(r, nullptr);
  // 0x1234 becomes 34 12, -1 becomes FF FF and 0x89ABCDEFL becomes EF CD AB 89. The zero after 'c'
  // comes from the written \0. Two strings side by side without a comma simply follow one another.
  std::vector<uint8_t> expected = {1, 0, 0x34, 0x12, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 2, 0, 0, 0,
                                   'a', 'b', 'c', 0, 'h', 0, 'i', 0};
  EXPECT_EQ(r->bytes, expected);
  // 65535 still fits a word and gives the same two bytes as -1 above. The DISCARDABLE option is
  // accepted and adds nothing to the data.
  EXPECT_EQ(findRes(s, kResRCData, 2)->bytes, (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST(RcData, FileResourcesResolveBesideTheScript) {
  TempFolder dir("qvrc");
  // The length must be given, because a string built from the literal alone would stop at its
  // leading zero byte and write an empty file.
  dir.write("data.bin", std::string("\x00\x01\x02", 3));
  dir.write("app.ico", "icon");
  std::filesystem::create_directory(dir.file("res"));
  dir.write("res/pic.bmp", "BMxx");
  // After C++ unescaping the script reads "res\\pic.bmp", which its own escape turns into
  // res\pic.bmp. The compiler must treat that backslash as a folder separator to find res/pic.bmp.
  qvrc::RcScript s = compile("104 RCDATA \"data.bin\"\n103 BITMAP \"res\\\\pic.bmp\"\n5 ICON MOVEABLE \"app.ico\"\n",
                             dir.path());
  const qvrc::CompiledResource* r = findRes(s, kResRCData, 104);
  ASSERT_NE(r, nullptr);
  // A resource taken from a file is described by its full path and size. The path is resolved
  // against the folder passed to compile, not the current one.
  EXPECT_EQ(r->file, dir.file("data.bin"));
  EXPECT_EQ(r->fileSize, 3u);
  EXPECT_EQ(findRes(s, kResBitmap, 103)->file, dir.file("res/pic.bmp"));
  EXPECT_EQ(findRes(s, kResBitmap, 103)->fileSize, 4u);
  EXPECT_EQ(findRes(s, kResIcon, 5)->fileSize, 4u);
  // The three data files are counted. The script itself was held in memory and adds no entry.
  EXPECT_EQ(s.dependencies.size(), 3u);
}

// The comma between id and text may be left out, and one STRINGTABLE yields a separate resource
// for each of these ids.
TEST(RcStrings, EntriesEscapesAndOptionalComma) {
  qvrc::RcScript s = compile(
      "STRINGTABLE\nBEGIN\n"
      "  10 \"plain\"\n"
      "  11, \"tab\\there \"\"quoted\"\" back\\\\slash \\x41\\101\"\n"
      "  12 L\"wide\"\n"
      "  13 \"\"\n"
      "END\n");
  EXPECT_EQ(text(findRes(s, kResString, 10)), "plain");
  EXPECT_EQ(text(findRes(s, kResString, 11)), "tab\there \"quoted\" back\\slash AA");
  // In a string table the L prefix changes nothing in the stored bytes, whereas in RCDATA it
  // widens the characters to two bytes.
  EXPECT_EQ(text(findRes(s, kResString, 12)), "wide");
  EXPECT_EQ(text(findRes(s, kResString, 13)), "");
}

// The ids tell which branches were taken: a resource that is present proves its branch was
// compiled, and a null result proves it was skipped.
TEST(RcPreprocessor, DefinesConditionalsAndComments) {
  qvrc::RcScript s = compile(
      "#define BASE 100\n"
      "#define NEXT (BASE + 1)\n"
      "#define FN(x) x\n"
      "/* a comment\n   over lines */\n"
      "#ifdef FN\n"
      "BASE RCDATA { 1 }  // first\n"
      "#else\n"
      "BASE RCDATA { 2 }\n"
      "#endif\n"
      "#if defined(NEXT) && BASE > 50 && !defined(MISSING)\n"
      "NEXT RCDATA { 3 }\n"
      "#elif 1\n"
      "999 RCDATA { 4 }\n"
      "#endif\n"
      "#if 0\n"
      "#if 1\n"
      "500 RCDATA { 5 }\n"
      "#endif\n"
      "#elif UNKNOWN_NAME == 0\n"
      "501 RCDATA { 6 }\n"
      "#endif\n"
      "#undef BASE\n"
      "#ifndef BASE\n"
      "502 RCDATA { 7 }\n"
      "#endif\n"
      "#pragma code_page(1252)\n");
  // A macro with parameters counts as defined for #ifdef, so the first branch is taken. The
  // comment over two lines and the one after the statement must both vanish for this to parse.
  EXPECT_EQ(findRes(s, kResRCData, 100)->bytes[0], 1);
  // NEXT expands to (BASE + 1) and then to (100 + 1), so a resource id may be a bracketed
  // expression built from nested macros.
  EXPECT_EQ(findRes(s, kResRCData, 101)->bytes[0], 3);
  // The #if before it was true, so "#elif 1" must stay closed although its own condition holds.
  EXPECT_EQ(findRes(s, kResRCData, 999), nullptr);
  // Inside a skipped block a nested "#if 1" must not open anything. It still has to be counted, or
  // its #endif would close the outer "#if 0" and the following #elif would have no partner.
  EXPECT_EQ(findRes(s, kResRCData, 500), nullptr);
  // An undefined name has the value 0 in a condition, so UNKNOWN_NAME == 0 is true. Outside
  // conditions an undefined name is an error, as RcErrors checks.
  EXPECT_EQ(findRes(s, kResRCData, 501)->bytes[0], 6);
  EXPECT_EQ(findRes(s, kResRCData, 502)->bytes[0], 7);
}

TEST(RcPreprocessor, ByteOrderMarkAndWindowsLineEnds) {
  // The first three bytes are the UTF-8 byte order mark. It has to be dropped before the # is
  // looked at, or the first line would not be taken as a directive.
  qvrc::RcScript s = compile("\xEF\xBB\xBF#define X 4\r\nX RCDATA\r\nBEGIN\r\n  \"a\"\r\nEND\r\n");
  // X must come out as exactly 4, without the carriage return that ends its #define line, for the
  // resource to be found under this id.
  EXPECT_EQ(text(findRes(s, kResRCData, 4)), "a");
}

// A .h file is read for its directives and its other lines are dropped, while an included .rc file
// has its statements compiled as if they stood in the script.
TEST(RcPreprocessor, HeadersGiveOnlyTheirDirectives) {
  TempFolder dir("qvrc");
  // The function declaration would be a syntax error if it were read as a resource statement. The
  // backslash at the line end joins the next line, so IDS_Y becomes 301.
  dir.write("ids.h", "#pragma once\n#define IDD_X 300\nint notRead(void);\n#define IDS_Y \\\n  301\n");
  dir.write("more.rc", "IDS_Y RCDATA { 2 }\n");
  qvrc::RcScript s = compile(
      "#include \"ids.h\"\n#include <windows.h>\n#include \"afxres.h\"\n#include \"more.rc\"\n"
      "IDD_X RCDATA { 1 }\n",
      dir.path());
  EXPECT_NE(findRes(s, kResRCData, 300), nullptr);
  // IDS_Y is defined in ids.h and used in more.rc, so macros must carry over from one included
  // file to the next.
  EXPECT_NE(findRes(s, kResRCData, 301), nullptr);
  // The two are ids.h and more.rc. windows.h and afxres.h do not exist in the folder, yet they are
  // passed over without an error and without an entry, unlike the unknown missing.h in RcErrors.
  EXPECT_EQ(s.dependencies.size(), 2u);
}

// The ids run from 10 upwards in script order, so the index in the table below also gives the
// expected id. A new control has to be added at the same place in both lists.
TEST(RcDialog, KeywordControlsGetTheirClassAndDefaultStyle) {
  qvrc::RcScript s = compile(
      "1 DIALOGEX 0, 0, 100, 100\nBEGIN\n"
      "  LTEXT \"l\", 10, 0, 0, 1, 1\n"
      "  RTEXT \"r\", 11, 0, 0, 1, 1\n"
      "  CTEXT \"c\", 12, 0, 0, 1, 1\n"
      "  PUSHBUTTON \"p\", 13, 0, 0, 1, 1\n"
      "  DEFPUSHBUTTON \"d\", 14, 0, 0, 1, 1\n"
      "  CHECKBOX \"x\", 15, 0, 0, 1, 1\n"
      "  AUTOCHECKBOX \"a\", 16, 0, 0, 1, 1\n"
      "  RADIOBUTTON \"r\", 17, 0, 0, 1, 1\n"
      "  AUTORADIOBUTTON \"ar\", 18, 0, 0, 1, 1\n"
      "  GROUPBOX \"g\", 19, 0, 0, 1, 1\n"
      "  EDITTEXT 20, 0, 0, 1, 1\n"
      "  COMBOBOX 21, 0, 0, 1, 1\n"
      "  LISTBOX 22, 0, 0, 1, 1\n"
      "  SCROLLBAR 23, 0, 0, 1, 1\n"
      "  ICON 103, 24, 5, 6\n"
      "END\n");
  DialogTemplate d = dialogOf(s, 1);
  // The shared part 0x50000000 is WS_CHILD with WS_VISIBLE. To that come WS_GROUP 0x20000,
  // WS_TABSTOP 0x10000, WS_BORDER 0x800000 and the control's own type. EDITTEXT, for instance, is
  // 0x50000000 + 0x800000 + 0x10000 = 0x50810000.
  struct Want {
    const char* cls;
    uint32_t style;
  } want[] = {
      {"STATIC", 0x50020000},    {"STATIC", 0x50020002}, {"STATIC", 0x50020001},
      {"BUTTON", 0x50010000},    {"BUTTON", 0x50010001}, {"BUTTON", 0x50010002},
      {"BUTTON", 0x50010003},    {"BUTTON", 0x50010004}, {"BUTTON", 0x50010009},
      {"BUTTON", 0x50000007},    {"EDIT", 0x50810000},   {"COMBOBOX", 0x50010001},
      {"LISTBOX", 0x50800001},   {"SCROLLBAR", 0x50000000}, {"STATIC", 0x50000003},
  };
  // The count has to stop the test on a mismatch, because the loop and the lines after it index
  // the controls directly.
  ASSERT_EQ(d.controls.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(d.controls[i].className, want[i].cls) << i;
    EXPECT_EQ(d.controls[i].style, want[i].style) << i;
    EXPECT_EQ(d.controls[i].id, static_cast<int>(10 + i));
  }
  // An image given by number is kept in the text field as # and the decimal id, here for the ICON
  // with resource 103.
  EXPECT_EQ(d.controls[14].text, "#103");
  EXPECT_EQ(d.controls[14].x, 5);
  // ICON may leave out its width and height, which then come out as zero.
  EXPECT_EQ(d.controls[14].cx, 0);
  EXPECT_EQ(d.controls[0].text, "l");
}

// Radio buttons belong together from one WS_GROUP control up to the next, so both the flag and the
// order of the controls decide which buttons exclude one another.
TEST(RcDialog, RadioGroupsKeepTheGroupStyleInTemplateOrder) {
  qvrc::RcScript s = compile(
      "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n"
      "  AUTORADIOBUTTON \"Modbus\", 1, 0, 0, 1, 1, WS_GROUP\n"
      "  AUTORADIOBUTTON \"Controller\", 2, 0, 0, 1, 1\n"
      "  LTEXT \"Format\", 3, 0, 0, 1, 1\n"
      "  CONTROL \"Int16\", 4, \"Button\", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 1, 2, 3, 4\n"
      "  AUTORADIOBUTTON \"Float32\", 5, 0, 0, 1, 1, NOT WS_TABSTOP\n"
      "END\n");
  DialogTemplate d = dialogOf(s, 1);
  ASSERT_EQ(d.controls.size(), 5u);
  // The first is 0x50000000 + WS_GROUP 0x20000 + WS_TABSTOP 0x10000 + BS_AUTORADIOBUTTON 9. LTEXT
  // brings WS_GROUP by default and so ends the first group. NOT WS_TABSTOP takes 0x10000 from the
  // last button's default, leaving 0x50000009.
  const uint32_t want[] = {0x50030009, 0x50010009, 0x50020000, 0x50030009, 0x50000009};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(d.controls[i].style, want[i]) << i;
}

// Given styles are added to the defaults of the keyword, and NOT takes a bit away, whether it
// comes from the keyword or is one shared by all controls, such as WS_VISIBLE.
TEST(RcDialog, GivenStylesCombineWithDefaults) {
  qvrc::RcScript s = compile(
      "1 DIALOGEX 0, 0, 10, 10\nBEGIN\n"
      "  LTEXT \"l\", -1, 0, 0, 1, 1, NOT WS_GROUP | SS_NOTIFY\n"
      "  EDITTEXT 2, 0, 0, 1, 1, ES_AUTOHSCROLL | NOT WS_BORDER, WS_EX_CLIENTEDGE\n"
      "  COMBOBOX 3, 0, 0, 1, 1, CBS_DROPDOWN | WS_VSCROLL\n"
      "  PUSHBUTTON \"p\", 4, 0, 0, 1, 1, BS_BITMAP | NOT WS_VISIBLE\n"
      "  CONTROL \"t\", 5, \"SysTreeView32\", TVS_HASBUTTONS | WS_BORDER, 1, 2, 3, 4, WS_EX_STATICEDGE\n"
      "  CONTROL \"b\", 6, Button, BS_AUTORADIOBUTTON | NOT WS_VISIBLE, 1, 2, 3, 4\n"
      "  CONTROL 104, 7, \"static\", SS_BITMAP, 1, 2, 3, 4\n"
      "  CONTROL \"\", IDCANCEL, \"formcctrl\", 0x10, 1, 2, 3, 4, 0, 99\n"
      "END\n");
  DialogTemplate d = dialogOf(s, 1);
  ASSERT_EQ(d.controls.size(), 8u);
  // The LTEXT default 0x50020000 loses WS_GROUP 0x20000 and gains SS_NOTIFY 0x100.
  EXPECT_EQ(d.controls[0].style, 0x50000100u);
  EXPECT_EQ(d.controls[0].id, -1);
  // The default 0x50810000 loses WS_BORDER 0x800000 and gains ES_AUTOHSCROLL 0x80. The extended
  // style is a separate value after the next comma.
  EXPECT_EQ(d.controls[1].style, 0x50010080u);
  EXPECT_EQ(d.controls[1].exStyle, 0x200u);
  // The combo type is a number, not a set of flags. Joining the default 1 with CBS_DROPDOWN 2
  // would give 3, which is CBS_DROPDOWNLIST, a different kind of combo box.
  EXPECT_EQ(d.controls[2].style, 0x50210002u) << "a given combo type replaces CBS_SIMPLE";
  // Without WS_VISIBLE 0x10000000 the leading digit drops from 5 to 4, and BS_BITMAP adds 0x80.
  EXPECT_EQ(d.controls[3].style, 0x40010080u);
  EXPECT_EQ(d.controls[4].className, "SysTreeView32");
  // CONTROL adds just WS_CHILD and WS_VISIBLE to what is written. There is no tab stop here
  // because the statement does not ask for one.
  EXPECT_EQ(d.controls[4].style, 0x50800001u);
  EXPECT_EQ(d.controls[4].exStyle, 0x20000u);
  EXPECT_EQ((std::vector<int>{d.controls[4].x, d.controls[4].y, d.controls[4].cx, d.controls[4].cy}),
            (std::vector<int>{1, 2, 3, 4}));
  // Standard class names are brought to upper case whether they are quoted or not, while
  // SysTreeView32 and formcctrl keep their spelling.
  EXPECT_EQ(d.controls[5].className, "BUTTON");
  EXPECT_EQ(d.controls[5].style, 0x40000009u);
  EXPECT_EQ(d.controls[6].className, "STATIC");
  EXPECT_EQ(d.controls[6].text, "#104");
  EXPECT_EQ(d.controls[7].className, "formcctrl");
  // IDCANCEL is known without any header and equals 2. The 99 after the extended style is accepted
  // as a further optional number.
  EXPECT_EQ(d.controls[7].id, 2);
}

TEST(RcDialog, TemplateOptions) {
  qvrc::RcScript s = compile(
      "7 DIALOGEX 1, 2, 300, 200, 55\n"
      "EXSTYLE WS_EX_TOOLWINDOW\n"
      "CAPTION \"Title\"\n"
      "CLASS \"MyClass\"\n"
      "MENU 2094\n"
      "FONT 9, \"Segoe UI\", 700, 1, 0\n"
      "BEGIN\nEND\n"
      "8 DIALOGEX 0, 0, 10, 10\nSTYLE WS_CHILD\n{\n}\n");
  DialogTemplate d = dialogOf(s, 7);
  // The default popup window with border and system menu is 0x80880000. CAPTION adds 0xC00000,
  // whose border bit is already set, giving 0x80C80000, and FONT adds DS_SETFONT 0x40.
  EXPECT_EQ(d.style, 0x80C80040u) << "default popup style, caption and font bits";
  EXPECT_EQ(d.exStyle, 0x80u);
  EXPECT_EQ(d.caption, "Title");
  EXPECT_EQ(d.className, "MyClass");
  EXPECT_EQ(d.menuId, 2094);
  EXPECT_EQ(d.fontName, "Segoe UI");
  EXPECT_EQ(d.pointSize, 9);
  EXPECT_EQ(d.weight, 700);
  EXPECT_TRUE(d.italic);
  // The fifth number of the DIALOGEX line, 55, must not disturb the four that give position and
  // size.
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{1, 2, 300, 200}));
  DialogTemplate e = dialogOf(s, 8);
  // A STYLE line replaces the default instead of adding to it, so none of the popup bits remain.
  // Without a FONT line the 0x40 bit is absent too.
  EXPECT_EQ(e.style, 0x40000000u);
  EXPECT_TRUE(e.controls.empty());
  EXPECT_EQ(e.fontName, "");
}

// Items form a tree: a popup holds its entries as children, and separators count as entries and
// take up an index.
TEST(RcMenu, PopupsItemsSeparatorsAndOptions) {
  qvrc::RcScript s = compile(
      "5 MENU\nBEGIN\n"
      "  POPUP \"&File\"\n  BEGIN\n"
      "    MENUITEM \"&Open\\tCtrl+O\", 40001\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"Gray\", 40002, GRAYED\n"
      "    MENUITEM \"Both\", 40003, CHECKED INACTIVE\n"
      "    POPUP \"Sub\", GRAYED\n    BEGIN\n      MENUITEM \"Deep\", 1\n    END\n"
      "  END\n"
      "  POPUP \" \", INACTIVE\n  BEGIN\n  END\n"
      "END\n");
  MenuTemplate m = menuOf(s, 5);
  ASSERT_EQ(m.items.size(), 2u);
  const MenuItem& file = m.items[0];
  EXPECT_EQ(file.text, "&File");
  EXPECT_EQ(file.flags, uint32_t(kMenuPopup));
  ASSERT_EQ(file.children.size(), 5u);
  EXPECT_EQ(file.children[0].text, "&Open\tCtrl+O");
  EXPECT_EQ(file.children[0].id, 40001);
  EXPECT_EQ(file.children[1].flags, uint32_t(kMenuSeparator));
  EXPECT_EQ(file.children[2].flags, uint32_t(kMenuGrayed));
  // Options may be separated by a space as well as by commas, and they add up.
  EXPECT_EQ(file.children[3].flags, uint32_t(kMenuChecked | kMenuInactive));
  EXPECT_EQ(file.children[4].flags, uint32_t(kMenuPopup | kMenuGrayed));
  ASSERT_EQ(file.children[4].children.size(), 1u);
  EXPECT_EQ(m.items[1].flags, uint32_t(kMenuPopup | kMenuInactive));
  // A popup without entries is valid. It is known as a popup by its flag and not by having
  // children.
  EXPECT_TRUE(m.items[1].children.empty());
}

// MENUEX writes type and state as two separate numbers after the id, and the decoded items must
// carry the same flags as those of a plain MENU.
TEST(RcMenu, ExtendedMenusMapTypeAndState) {
  qvrc::RcScript s = compile(
      "6 MENUEX\nBEGIN\n"
      "  POPUP \"Edit\", 100, MFT_STRING, MFS_ENABLED, 0\n  BEGIN\n"
      "    MENUITEM \"Cut\", 2139, MFT_STRING, MFS_GRAYED\n"
      "    MENUITEM \"\", 0, MFT_SEPARATOR\n"
      "    MENUITEM \"Mark\", 2140, MFT_STRING, MFS_CHECKED\n"
      "    MENUITEM \"Plain\"\n"
      "  END\n"
      "END\n");
  MenuTemplate m = menuOf(s, 6);
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_EQ(m.items[0].id, 100);
  const std::vector<MenuItem>& c = m.items[0].children;
  ASSERT_EQ(c.size(), 4u);
  // MFS_GRAYED gives both flags, whereas the GRAYED option of a plain MENU gives kMenuGrayed
  // alone.
  EXPECT_EQ(c[0].flags, uint32_t(kMenuGrayed | kMenuInactive));
  EXPECT_EQ(c[1].flags, uint32_t(kMenuSeparator));
  EXPECT_EQ(c[2].flags, uint32_t(kMenuChecked));
  // The item "Plain" has no numbers after its text, so its id falls back to 0.
  EXPECT_EQ(c[3].id, 0);
}

TEST(RcAccelerators, KeysTypesAndModifiers) {
  qvrc::RcScript s = compile(
      "9 ACCELERATORS\nBEGIN\n"
      "  \"^C\", 1\n"
      "  \"a\", 2, ASCII, ALT\n"
      "  \"x\", 3, VIRTKEY, CONTROL, NOINVERT\n"
      "  VK_F1, 4, VIRTKEY, SHIFT, CONTROL, ALT\n"
      "  VK_DELETE, 5, VIRTKEY\n"
      "  65, 6\n"
      "END\n");
  const qvrc::CompiledResource* r = findRes(s, kResAccelerators, 9);
  ASSERT_NE(r, nullptr);
  std::vector<AccelEntry> t;
  ASSERT_TRUE(decodeAccelerators(r->bytes.data(), r->bytes.size(), t));
  // "^C" is the control character 'C' - 0x40 = 3. A character key keeps its case, but with VIRTKEY
  // the "x" must become 'X', since virtual key codes of letters are the capitals. NOINVERT leaves
  // no flag behind, and a bare 65 without a type counts as a character.
  struct Want {
    int key;
    int cmd;
    uint32_t flags;
  } want[] = {{3, 1, 0},
              {'a', 2, kAccelAlt},
              {'X', 3, kAccelVirtKey | kAccelControl},
              {0x70, 4, kAccelVirtKey | kAccelShift | kAccelControl | kAccelAlt},
              {0x2E, 5, kAccelVirtKey},
              {65, 6, 0}};
  ASSERT_EQ(t.size(), std::size(want));
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].key, want[i].key) << i;
    EXPECT_EQ(t[i].command, want[i].cmd) << i;
    EXPECT_EQ(t[i].flags, want[i].flags) << i;
  }
}

TEST(RcErrors, MessagesNameThePlace) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"1 RCDATA { UNDEFINED_ID }\n", "script.rc:1: undefined symbol UNDEFINED_ID"},
      {"\nNO_SUCH RCDATA { 1 }\n", "script.rc:2: undefined symbol NO_SUCH"},
      {"1 RCDATA { 1 }\n1 RCDATA { 2 }\n", "script.rc:2: resource 1 of type 10 defined twice"},
      {"1 VERSIONINFO\n", "script.rc:1: unsupported resource type 'VERSIONINFO'"},
      {"70000 RCDATA { 1 }\n", "script.rc:1: resource id 70000 out of range"},
      {"1 RCDATA { \"open\n", "script.rc:1: unterminated string"},
      {"1 RCDATA { 12abc }\n", "script.rc:1: bad number 12a"},
      {"1 RCDATA { 70000 }\n", "script.rc:1: value out of range"},
      {"1 RCDATA \"missing.bin\"\n", "script.rc:1: cannot find file \"missing.bin\""},
      {"#include \"missing.h\"\n", "script.rc:1: cannot find include file \"missing.h\""},
      {"#endif\n", "script.rc:1: #endif without #if"},
      {"#if 1\n", "missing #endif"},
      {"#if 1 / 0\n#endif\n", "script.rc:1: division by zero"},
      {"#error stop here\n", "script.rc:1: #error"},
      {"#frobnicate\n", "script.rc:1: unknown directive #frobnicate"},
      {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  BOGUS \"x\", 1, 0, 0, 1, 1\nEND\n", "script.rc:3: unknown control 'BOGUS'"},
      {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  LTEXT \"x\" 1, 0, 0, 1, 1\nEND\n", "script.rc:3: expected ','"},
      {"1 DIALOGEX 0, 0, 1, 1\nBEGIN\n  EDITTEXT 1, 0, 0, 40000, 1\nEND\n", "control position out of range"},
      {"1 MENU\nBEGIN\n  MENUITEM \"x\", 1, MENUBREAK\nEND\n", "script.rc:3: unsupported menu option MENUBREAK"},
      {"1 MENU\nBEGIN\n  POPUP \"x\"\n  BEGIN\n", "expected MENUITEM or POPUP before 'end of script'"},
      {"1 ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n", "script.rc:3: bad accelerator key \"ab\""},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, WINDOWS\nEND\n", "script.rc:3: unknown accelerator option 'WINDOWS'"},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, ASCII, VIRTKEY\nEND\n", "either ASCII or VIRTKEY"},
      {"STRINGTABLE\nBEGIN\n  5 6\nEND\n", "script.rc:3: expected a string before '6'"},
  };
  for (const Case& c : cases) {
    // Compilation has to fail, which compileError itself checks, so a script that is wrongly
    // accepted is reported even before its message is compared.
    std::string error = compileError(c.script);
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
  }
}

// Covers the two texts made from a compiled script: the C++ source that holds the resources and
// the dependency rule for the build.
TEST(RcOutput, GeneratedSourceAndDependencies) {
  TempFolder dir("qvrc");
  dir.write("big.bin", std::string(1000, 'x'));
  dir.write("ids.h", "#define ID_A 1\n");
  qvrc::RcScript s;
  std::string error;
  dir.write("app.rc", "#include \"ids.h\"\nID_A RCDATA { \"ab\" }\n2 RCDATA \"big.bin\"\nSTRINGTABLE { 3 \"\" }\n");
  ASSERT_TRUE(qvrc::compileRcFile(dir.file("app.rc"), {}, s, error)) << error;
  std::string src = qvrc::generateResourceSource(s, dir.file("app.rc"), "my-prog");
  // A table row holds type, id, data name and size. The number in the data name is the position of
  // the resource, counted from 0.
  EXPECT_NE(src.find("{10, 1, kRes0, 2u}"), std::string::npos) << src;
  // Data from a file gets a symbol containing the program name. The hyphen of my-prog becomes an
  // underscore, because a C++ identifier cannot hold one.
  EXPECT_NE(src.find("{10, 2, qvres_my_prog_1, 1000u}"), std::string::npos) << src;
  // The directive stands inside a quoted string of the generated source, so the quotes around the
  // path must appear there with a backslash.
  EXPECT_NE(src.find(".incbin \\\"" + dir.file("big.bin") + "\\\""), std::string::npos) << src;
  // An empty string, type 6, keeps its row with size 0, which is why three rows are registered.
  EXPECT_NE(src.find("{6, 3, kRes2, 0u}"), std::string::npos) << src;
  EXPECT_NE(src.find("registerCompiledResources(kTable, 3)"), std::string::npos);
  std::string dep = qvrc::generateDepfile("/out dir/app_rc.cpp", s);
  // Spaces in the target are escaped, since a make rule would otherwise read two names. The script
  // comes first, then the header and the data file in the order they were met.
  EXPECT_EQ(dep, "/out\\ dir/app_rc.cpp: \\\n  " + dir.file("app.rc") + " \\\n  " + dir.file("ids.h") +
                     " \\\n  " + dir.file("big.bin") + "\n");
}
