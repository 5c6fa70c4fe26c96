/*
 * Checks the tables that describe a form's items: how an entry is found for a control id, what
 * each kind of entry stores, and which index a window class name has. A table is an array of
 * pointers ended by nullptr and searched from the front, so its order decides when two entries
 * match. Optional lists may be left out, and the entry then holds empty ones that can be read
 * without a null check.
 */
#include <gtest/gtest.h>

#include "forms_src/itemdef.h"

TEST(ItemDef, FirstMatchWinsAndRadioGroupsMatchTheirRange) {
  const RadioGrpDef radios(1010, 1013, 5);
  const AnyItemDef single(1012, 9);
  const ItemDef* const table[] = {&radios, &single, nullptr};
  // 1012 matches both the group 1010 to 1013 and the single entry; the group stands first and
  // wins.
  EXPECT_EQ(findItemDef(1012, table), &radios);
  EXPECT_EQ(findItemDef(1010, table), &radios);
  EXPECT_EQ(findItemDef(1013, table), &radios);
  EXPECT_EQ(findItemDef(1014, table), nullptr);
  EXPECT_EQ(findItemDef(1012, nullptr), nullptr);
  const RadioGrpDef reversed(1013, 1010, 0);
  EXPECT_EQ(reversed.low, 1010);
  EXPECT_EQ(reversed.high, 1013);
  // The loop goes one id past each end, so 1009 and 1014 check that both bounds are inclusive and
  // nothing more.
  for (int id = 1009; id <= 1014; ++id) EXPECT_EQ(reversed.Matches(id), radios.Matches(id)) << id;
}

TEST(ItemDef, KindsAndOptions) {
  const char* const strings[] = {"a", "b", nullptr};
  const ComboItemDef combo(1020, strings, 8);
  EXPECT_TRUE(combo.IsKind(kComboItemDef));
  EXPECT_FALSE(combo.IsKind(kAnyItemDef));
  EXPECT_EQ(combo.Option(), 8);
  const FormItemDef form(128, 101, 102, 0);
  EXPECT_EQ(form.Kind(), kFormItemDef);
  EXPECT_EQ(form.bigIcon, 101);
  const ListItemDef list(1001, nullptr, 0, nullptr, nullptr, nullptr, 10);
  EXPECT_STREQ(list.headers, "");
  EXPECT_EQ(list.icons[0], 0);
  const TreeItemDef bitmapTree(1172, 103, 46, 2);
  EXPECT_EQ(bitmapTree.imageCount, 46);
  // Passing no icon list for the tree leaves a count of 0 and a 0 in the first place, which also
  // ends the list.
  const TreeItemDef iconTree(1172, nullptr, 2);
  EXPECT_EQ(iconTree.imageCount, 0);
  EXPECT_EQ(iconTree.icons[0], 0);
  const CctrlItemDef page(1005, 1, 10);
  EXPECT_EQ(page.Kind(), 20);
  EXPECT_EQ(page.parameter, 1);
}

TEST(ItemDef, ClassIndexIgnoresCase) {
  struct Case {
    const char* name;
    int index;
  } cases[] = {
      {"button", 1},         {"BUTTON", 1},           {"Edit", 2},       {"RichEdit", 3},
      {"STATIC", 4},         {"SysListView32", 5},    {"combobox", 8},   {"LISTBOX", 9},
      {"msctls_updown32", 11}, {"SysTabControl32", 13}, {"SysTreeView32", 17}, {"scrollbar", 18},
      {"formcctrl", 19},     {"customprogress", 20},  {"unknown", 0},    {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(controlClassIndex(c.name), c.index) << c.name;
  // A name longer than the known ones is simply unknown and gives 0.
  EXPECT_EQ(controlClassIndex(std::string(100, 'a')), 0);
}
