// Compact dialog, menu and accelerator forms: round trips, the exact layout
// and the refusal of damaged bytes.
#include <gtest/gtest.h>

#include "platform/resources.h"

using namespace platform;

namespace {

// The values are picked to be easy to lose: a negative x, a style with its top bit set, an empty
// class name beside a filled caption, and a control with -1 among its numbers.
DialogTemplate sampleDialog() {
  DialogTemplate d;
  d.x = -5;
  d.y = 7;
  d.cx = 619;
  d.cy = 375;
  d.style = 0x80CF0040;
  d.exStyle = 0x200;
  d.caption = "Dialog";
  d.className = "";
  d.menuId = 2094;
  d.fontName = "MS Shell Dlg";
  d.pointSize = 8;
  d.weight = 700;
  d.italic = true;
  d.controls.push_back({"BUTTON", "Cancel", 2, 0x40010000, 0, 564, 0, 50, 14});
  d.controls.push_back({"SysTreeView32", "", 1172, 0x50810007, 0x200, 15, 26, 108, 337});
  d.controls.push_back({"STATIC", "#103", -1, 0x5000000E, 0, 1, 2, 0, 0});
  return d;
}

void expectSameDialog(const DialogTemplate& a, const DialogTemplate& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.cy, b.cy);
  EXPECT_EQ(a.style, b.style);
  EXPECT_EQ(a.exStyle, b.exStyle);
  EXPECT_EQ(a.caption, b.caption);
  EXPECT_EQ(a.className, b.className);
  EXPECT_EQ(a.menuId, b.menuId);
  EXPECT_EQ(a.fontName, b.fontName);
  EXPECT_EQ(a.pointSize, b.pointSize);
  EXPECT_EQ(a.weight, b.weight);
  EXPECT_EQ(a.italic, b.italic);
  // The assertion leaves this helper when the counts differ, so the loop cannot index past the end
  // of the shorter list.
  ASSERT_EQ(a.controls.size(), b.controls.size());
  for (size_t i = 0; i < a.controls.size(); ++i) {
    const DialogControl& p = a.controls[i];
    const DialogControl& q = b.controls[i];
    EXPECT_EQ(p.className, q.className);
    EXPECT_EQ(p.text, q.text);
    EXPECT_EQ(p.id, q.id);
    EXPECT_EQ(p.style, q.style);
    EXPECT_EQ(p.exStyle, q.exStyle);
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.cx, q.cx);
    EXPECT_EQ(p.cy, q.cy);
  }
}

MenuTemplate sampleMenu() {
  MenuTemplate m;
  // Both file and sub are copied when they are pushed, so each must have its children before that.
  // Items added afterwards would be missing from the menu.
  MenuItem file{"&File", 0, kMenuPopup, {}};
  file.children.push_back({"&Open\tCtrl+O", 40001, 0, {}});
  file.children.push_back({"", 0, kMenuSeparator, {}});
  file.children.push_back({"E&xit", 40002, kMenuGrayed | kMenuChecked, {}});
  MenuItem sub{"More", 0, kMenuPopup | kMenuInactive, {}};
  sub.children.push_back({"Deep", 7, 0, {}});
  file.children.push_back(sub);
  m.items.push_back(file);
  m.items.push_back({" ", 0, kMenuPopup | kMenuInactive, {}});  // an empty popup
  return m;
}

// Walks both trees together. A differing child count ends only the level where it is found, and
// the levels above go on comparing.
void expectSameItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_EQ(a[i].id, b[i].id);
    EXPECT_EQ(a[i].flags, b[i].flags);
    expectSameItems(a[i].children, b[i].children);
  }
}

}  // namespace

TEST(DialogForm, RoundTripKeepsEveryField) {
  DialogTemplate d = sampleDialog();
  std::vector<uint8_t> bytes = encodeDialog(d);
  DialogTemplate back;
  ASSERT_TRUE(decodeDialog(bytes.data(), bytes.size(), back));
  expectSameDialog(d, back);
  // Encoding the decoded form again must give the same bytes, which also catches a difference in a
  // field that the comparison above does not look at.
  EXPECT_EQ(encodeDialog(back), bytes);
}

TEST(DialogForm, LayoutIsLittleEndianFieldByField) {
  DialogTemplate d;
  d.x = 1;
  d.y = -1;
  d.cx = 0x1234;
  d.cy = 2;
  d.style = 0x11223344;
  d.caption = "Hi";
  d.pointSize = 8;
  d.weight = 400;
  // Numbers have their low byte first: 0x1234 is 34 12, -1 in 16 bits is FF FF and the weight 400
  // is 90 01. A text is a 16-bit length and its bytes with no NUL, so an empty one is just two
  // zero bytes. Stored files rely on this layout, so a change to it needs a new version number.
  const std::vector<uint8_t> expected = {
      'Q', 'D', 1, 0,                 // signature, version
      1, 0, 0xFF, 0xFF, 0x34, 0x12, 2, 0,  // x, y, cx, cy
      0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0,  // style, exStyle
      2, 0, 'H', 'i', 0, 0,           // caption, class
      0, 0, 0, 0,                     // menu
      0, 0, 8, 0, 0x90, 0x01, 0,      // font name, point size, weight, italic
      0, 0};                          // controls
  EXPECT_EQ(encodeDialog(d), expected);
}

TEST(DialogForm, EncoderClampsToSixteenBitUnits) {
  DialogTemplate d;
  d.cx = 100000;
  d.x = -100000;
  DialogTemplate back;
  std::vector<uint8_t> bytes = encodeDialog(d);
  ASSERT_TRUE(decodeDialog(bytes.data(), bytes.size(), back));
  // Cutting to 16 bits without the clamp would turn 100000 into -31072 and -100000 into 31072, a
  // width below zero and a position on the wrong side.
  EXPECT_EQ(back.cx, 32767);
  EXPECT_EQ(back.x, -32768);
}

TEST(DialogForm, EveryTruncationAndAnyExtraByteIsRefused) {
  std::vector<uint8_t> bytes = encodeDialog(sampleDialog());
  DialogTemplate out;
  // The same object is passed to each failing call and checked at the end: the decoder may fill
  // its output only once the whole form has proved good.
  out.caption = "untouched";
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(decodeDialog(bytes.data(), n, out)) << n;
  }
  // The form must use up its bytes exactly, so a surplus byte is refused like a missing one.
  bytes.push_back(0);
  EXPECT_FALSE(decodeDialog(bytes.data(), bytes.size(), out));
  EXPECT_EQ(out.caption, "untouched");
  EXPECT_FALSE(decodeDialog(nullptr, 10, out));
}

TEST(DialogForm, BadHeaderOrFieldIsRefused) {
  std::vector<uint8_t> good = encodeDialog(sampleDialog());
  // Signature and version take 4 bytes, the position and size 8, and the two styles 8, so the
  // caption length is at offset 20. Setting its high byte at 21 turns the length 6 of "Dialog"
  // into 0xFF06, or 65286, far past the end.
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  } cases[] = {
      {"signature", 0, 'X'},
      {"version", 2, 2},
      {"caption length past the end", 21, 0xFF},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.offset] = c.value;
    DialogTemplate out;
    EXPECT_FALSE(decodeDialog(bad.data(), bad.size(), out)) << c.what;
  }
  // A default dialog has no controls, so it ends with the italic byte and a 16-bit count of 0.
  // That puts italic third from the end.
  DialogTemplate plain;
  std::vector<uint8_t> bytes = encodeDialog(plain);
  bytes[bytes.size() - 3] = 2;  // italic must be 0 or 1
  DialogTemplate out;
  EXPECT_FALSE(decodeDialog(bytes.data(), bytes.size(), out));
}

TEST(MenuForm, RoundTripKeepsTreeAndFlags) {
  MenuTemplate m = sampleMenu();
  std::vector<uint8_t> bytes = encodeMenu(m);
  MenuTemplate back;
  ASSERT_TRUE(decodeMenu(bytes.data(), bytes.size(), back));
  expectSameItems(m.items, back.items);
  EXPECT_EQ(encodeMenu(back), bytes);
}

// The flags are 0 although the item has a child. The encoder has to add the popup flag, since that
// flag is what tells the decoder that children follow.
TEST(MenuForm, ItemWithChildrenIsWrittenAsPopup) {
  MenuTemplate m;
  MenuItem p{"P", 0, 0, {}};
  p.children.push_back({"C", 5, 0, {}});
  m.items.push_back(p);
  std::vector<uint8_t> bytes = encodeMenu(m);
  MenuTemplate back;
  ASSERT_TRUE(decodeMenu(bytes.data(), bytes.size(), back));
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].flags, uint32_t(kMenuPopup));
  ASSERT_EQ(back.items[0].children.size(), 1u);
  EXPECT_EQ(back.items[0].children[0].id, 5);
}

TEST(MenuForm, TruncationAndDeepNestingAreRefused) {
  std::vector<uint8_t> bytes = encodeMenu(sampleMenu());
  MenuTemplate out;
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(decodeMenu(bytes.data(), n, out)) << n;
  bytes.push_back(1);
  EXPECT_FALSE(decodeMenu(bytes.data(), bytes.size(), out));

  // 40 popups inside each other: more than a reader follows.
  MenuTemplate deep;
  // Moving this pointer down is sound because each push goes into the children of the item it
  // points at, not into the list that holds that item, so the item does not move in memory.
  MenuItem* at = nullptr;
  deep.items.push_back({"0", 0, kMenuPopup, {}});
  at = &deep.items[0];
  for (int i = 1; i < 40; ++i) {
    at->children.push_back({std::to_string(i), 0, kMenuPopup, {}});
    at = &at->children[0];
  }
  std::vector<uint8_t> deepBytes = encodeMenu(deep);
  // The encoder writes the deep menu without complaint and the limit is the decoder's, which keeps
  // damaged or hostile bytes from driving its recursion ever deeper.
  EXPECT_FALSE(decodeMenu(deepBytes.data(), deepBytes.size(), out));
}

TEST(AccelForm, RoundTripAndRefusals) {
  std::vector<AccelEntry> table = {{'O', 40001, kAccelVirtKey | kAccelControl},
                                   {3, 40002, 0},
                                   {0x70, 40003, kAccelVirtKey | kAccelShift | kAccelAlt}};
  std::vector<uint8_t> bytes = encodeAccelerators(table);
  // The header is 6 bytes and each entry 12, so three entries make 42. The size is fixed by the
  // count alone.
  ASSERT_EQ(bytes.size(), 6u + 3 * 12);
  std::vector<AccelEntry> back;
  ASSERT_TRUE(decodeAccelerators(bytes.data(), bytes.size(), back));
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].key, table[i].key);
    EXPECT_EQ(back[i].command, table[i].command);
    EXPECT_EQ(back[i].flags, table[i].flags);
  }
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(decodeAccelerators(bytes.data(), n, back)) << n;
  // A well-formed dialog is not an accelerator table: the decoder must tell the kinds of form
  // apart and not just check that the bytes are whole.
  std::vector<uint8_t> dialogBytes = encodeDialog(DialogTemplate());
  EXPECT_FALSE(decodeAccelerators(dialogBytes.data(), dialogBytes.size(), back));
}
