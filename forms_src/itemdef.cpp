/*
 * Builds the control definitions whose constructors do more than copy their arguments, and answers
 * lookups by control id and by window class name. Null texts and lists are swapped for shared
 * empty ones, so the stored pointers can be read without a null test. The id lookup goes through
 * the virtual Matches, which lets one radio group definition answer for a whole range of ids.
 */
#include "forms_src/itemdef.h"

#include <strings.h>

#include <algorithm>

namespace {
const char* const kNoText = "";
const int kNoList[] = {0};
}  // namespace

// The ends may come in either order: 1005 and 1002 give low 1002, high 1005 and the id 1002.
RadioGrpDef::RadioGrpDef(int first, int last, int option)
    : ItemDef(std::min(first, last), kRadioGrpDef, option), low(std::min(first, last)), high(std::max(first, last)) {}

ListItemDef::ListItemDef(int id, const char* headers, int iconSize, const int* icons, const int* overlayIcons,
                         const int* stateIcons, int option)
    : ItemDef(id, kListItemDef, option),
      headers(headers ? headers : kNoText),
      iconSize(iconSize),
      icons(icons ? icons : kNoList),
      overlayIcons(overlayIcons ? overlayIcons : kNoList),
      stateIcons(stateIcons ? stateIcons : kNoList) {}

TreeItemDef::TreeItemDef(int id, int bitmapId, int imageCount, int option)
    : ItemDef(id, kTreeItemDef, option), bitmapId(bitmapId), imageCount(imageCount), icons(kNoList) {}

TreeItemDef::TreeItemDef(int id, const int* icons, int option)
    : ItemDef(id, kTreeItemDef, option), bitmapId(0), imageCount(0), icons(icons ? icons : kNoList) {}

const ItemDef* findItemDef(int id, const ItemDef* const* table) {
  if (table == nullptr) return nullptr;
  // Table order matters: a range placed before a single id inside it wins.
  for (; *table != nullptr; ++table) {
    if ((*table)->Matches(id)) return *table;
  }
  return nullptr;
}

int controlClassIndex(const std::string& className) {
  static const char* const kClasses[] = {
      "null",          "button",           "edit",           "richedit",          "static",
      "SysListView32", "SysDateTimePick32", "SysMonthCal32",  "ComboBox",          "ListBox",
      "msctls_progress32", "msctls_updown32", "clsACCELERATOR", "SysTabControl32", "frame",
      "ToolbarWindow32", "msctls_trackbar32", "SysTreeView32", "ScrollBar",         "formcctrl",
      "customprogress"};
  // Names are read into an 80-character buffer; a longer one cannot match.
  if (className.empty() || className.size() >= 80) return 0;
  // The position is the result, so the names must stay in the order of ControlClassIndex: "EDIT"
  // gives 2, kClassEdit.
  for (int i = 0; i < static_cast<int>(sizeof kClasses / sizeof kClasses[0]); ++i) {
    if (strcasecmp(className.c_str(), kClasses[i]) == 0) return i;
  }
  return 0;
}
