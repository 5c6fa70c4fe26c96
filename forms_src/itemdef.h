// Static control definitions: what a dialog template cannot say about a
// control (how it follows a resize, fixed entries, ranges, pictures, pages).
// Each form hands a null-terminated table of them to its constructor; they
// are built once before the program starts and never change.
#pragma once

#include <cstdint>
#include <string>

enum ItemDefKind {
  kAnyItemDef = 1,
  kFormItemDef = 2,
  kScrlSectDef = 3,
  kScrlSectDef2 = 4,
  kMultiLineGroupDef = 5,
  kEditItemDef = 6,
  kButtonItemDef = 7,
  kRadioGrpDef = 8,
  kListItemDef = 9,
  kTreeItemDef = 10,
  kComboItemDef = 11,
  kListBoxItemDef = 12,
  kProgressItemDef = 13,
  kUpDownItemDef = 14,
  kFrameItemDef = 15,
  kTabItemDef = 16,
  kScrlBarItemDef = 17,
  kToolBarItemDef = 18,
  kSliderItemDef = 19,
  kCctrlItemDef = 20,
};

// Layout option bits: how a control follows a change of its form's size.
enum ItemOption {
  kOptFollowBottom = 1,  // top and bottom move with the height
  kOptGrowHeight = 2,    // bottom moves with the height
  kOptFollowRight = 4,   // left and right move with the width
  kOptGrowWidth = 8,     // right moves with the width
};

class ItemDef {
 public:
  ItemDef(int id, int kind, int option) : id_(id), kind_(kind), option_(option) {}
  virtual ~ItemDef() = default;
  virtual bool Matches(int id) const { return id == id_; }
  bool IsKind(int kind) const { return kind == kind_; }
  int Option() const { return option_; }
  int Id() const { return id_; }
  int Kind() const { return kind_; }

 private:
  int id_;
  int kind_;
  int option_;
};

class AnyItemDef : public ItemDef {
 public:
  AnyItemDef(int id, int option) : ItemDef(id, kAnyItemDef, option) {}
};

class FormItemDef : public ItemDef {
 public:
  FormItemDef(int id, int bigIcon, int smallIcon, int option)
      : ItemDef(id, kFormItemDef, option), bigIcon(bigIcon), smallIcon(smallIcon) {}
  const int bigIcon;
  const int smallIcon;
};

class ScrlSectDef : public ItemDef {
 public:
  ScrlSectDef(int id, const char* headers, int option) : ItemDef(id, kScrlSectDef, option), headers(headers) {}
  const char* const headers;  // tab-separated
};

// One column of a scroll section: its header, width in pixels, the template
// control it is cloned from and the control id its cells get.
struct ScrlSectColumn {
  const char* header;  // null ends a list
  int width;
  int templateId;
  int columnId;
};

class ScrlSectDef2 : public ItemDef {
 public:
  ScrlSectDef2(int id, const ScrlSectColumn* columns, int option)
      : ItemDef(id, kScrlSectDef2, option), columns(columns) {}
  const ScrlSectColumn* const columns;  // ended by a null header
};

class MultiLineGroupDef : public ItemDef {
 public:
  MultiLineGroupDef(int id, int value, int option) : ItemDef(id, kMultiLineGroupDef, option), value(value) {}
  const int value;
};

class EditItemDef : public ItemDef {
 public:
  enum { kImmediate = 1 };  // report every change at once
  EditItemDef(int id, int flags, int option) : ItemDef(id, kEditItemDef, option), flags(flags) {}
  const int flags;
};

class ButtonItemDef : public ItemDef {
 public:
  ButtonItemDef(int id, int picture1, int picture2, int option)
      : ItemDef(id, kButtonItemDef, option), picture1(picture1), picture2(picture2) {}
  const int picture1;
  const int picture2;
};

class RadioGrpDef : public ItemDef {
 public:
  RadioGrpDef(int first, int last, int option);
  bool Matches(int id) const override { return id >= low && id <= high; }
  const int low;
  const int high;
};

class ListItemDef : public ItemDef {
 public:
  ListItemDef(int id, const char* headers, int iconSize, const int* icons, const int* overlayIcons,
              const int* stateIcons, int option);
  const char* const headers;
  const int iconSize;
  const int* const icons;
  const int* const overlayIcons;
  const int* const stateIcons;
};

class TreeItemDef : public ItemDef {
 public:
  TreeItemDef(int id, int bitmapId, int imageCount, int option);
  TreeItemDef(int id, const int* icons, int option);
  const int bitmapId;
  const int imageCount;
  const int* const icons;
};

class ComboItemDef : public ItemDef {
 public:
  ComboItemDef(int id, const char* const* strings, int option)
      : ItemDef(id, kComboItemDef, option), strings(strings) {}
  const char* const* const strings;
};

class ListBoxItemDef : public ItemDef {
 public:
  ListBoxItemDef(int id, const char* const* strings, int option)
      : ItemDef(id, kListBoxItemDef, option), strings(strings) {}
  const char* const* const strings;
};

class ProgressItemDef : public ItemDef {
 public:
  ProgressItemDef(int id, int low, int high, int step, int option)
      : ItemDef(id, kProgressItemDef, option), low(low), high(high), step(step) {}
  const int low, high, step;
};

class UpDownItemDef : public ItemDef {
 public:
  UpDownItemDef(int id, int lower, int upper, int option)
      : ItemDef(id, kUpDownItemDef, option), lower(lower), upper(upper) {}
  const int lower, upper;
};

class FrameItemDef : public ItemDef {
 public:
  FrameItemDef(int id, int templateId, int option) : ItemDef(id, kFrameItemDef, option), templateId(templateId) {}
  const int templateId;
};

class TabItemDef : public ItemDef {
 public:
  TabItemDef(int id, const char* texts, const int* pages, int option)
      : ItemDef(id, kTabItemDef, option), texts(texts), pages(pages) {}
  const char* const texts;  // tab-separated
  const int* const pages;   // null-terminated template ids, or none
};

class ScrlBarItemDef : public ItemDef {
 public:
  ScrlBarItemDef(int id, int maximum, int page, int option)
      : ItemDef(id, kScrlBarItemDef, option), maximum(maximum), page(page) {}
  const int maximum, page;
};

class ToolBarItemDef : public ItemDef {
 public:
  ToolBarItemDef(int id, int bitmapId, int imageCount, const char* texts, const int* const* buttonSets, int option)
      : ItemDef(id, kToolBarItemDef, option),
        bitmapId(bitmapId),
        imageCount(imageCount),
        texts(texts),
        buttonSets(buttonSets) {}
  const int bitmapId, imageCount;
  const char* const texts;  // NUL-separated, ended by an empty text
  const int* const* const buttonSets;
};

class SliderItemDef : public ItemDef {
 public:
  enum { kLive = 1 };  // report while the thumb is dragged
  SliderItemDef(int id, int flags, int low, int high, int step, int option)
      : ItemDef(id, kSliderItemDef, option), flags(flags), low(low), high(high), step(step) {}
  const int flags, low, high, step;
};

class CctrlItemDef : public ItemDef {
 public:
  CctrlItemDef(int id, int parameter, int option) : ItemDef(id, kCctrlItemDef, option), parameter(parameter) {}
  const int parameter;
};

// The first definition of the null-terminated table that matches the id.
const ItemDef* findItemDef(int id, const ItemDef* const* table);

// Index of a window class name in the class table (case ignored); 0 when
// the name is not there.
int controlClassIndex(const std::string& className);

enum ControlClassIndex {
  kClassNull = 0,
  kClassButton = 1,
  kClassEdit = 2,
  kClassRichEdit = 3,
  kClassStatic = 4,
  kClassListView = 5,
  kClassDateTime = 6,
  kClassMonthCal = 7,
  kClassComboBox = 8,
  kClassListBox = 9,
  kClassProgress = 10,
  kClassUpDown = 11,
  kClassAccelerator = 12,
  kClassTab = 13,
  kClassFrame = 14,
  kClassToolBar = 15,
  kClassTrackBar = 16,
  kClassTreeView = 17,
  kClassScrollBar = 18,
  kClassCctrl = 19,
  kClassCustomProgress = 20,
};
