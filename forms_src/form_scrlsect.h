// Scroll sections: a group box whose inner controls form one template row,
// cloned for every visible row, with a column header above and a vertical
// scroll bar at the right. Cells carry their data row in the high 16 bits of
// their item ids; the form refills the visible rows on every ScrollEvent.
#pragma once

#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "forms_src/form_item.h"

class QHeaderView;
class QScrollBar;
class QObject;
class QStandardItemModel;

// What a form sees of a scroll section in its ScrollEvent.
class ScrollSection : public ScrollInfo {
 public:
  virtual int GetLastRow() = 0;
  virtual int GetSelectedRow() = 0;
};

class FrmScrlSectType : public FrmItemType, public ScrollSection {
 public:
  static constexpr int kMaxCells = 4000;
  static constexpr int kMaxTemplates = 40;
  static constexpr int kMaxColumns = 100;
  static constexpr int kHeaderId = 10001;
  static constexpr int kScrollBarId = 10002;
  static constexpr int kVkUp = 0x26;
  static constexpr int kVkDown = 0x28;
  static constexpr int kHiddenRow = 0xFFFF;

  FrmScrlSectType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  ~FrmScrlSectType() override;
  void AfterBind() override;

  // ScrollInfo: the section for every cell of its table.
  int GetId() override { return ItemId(); }
  int GetTopRow() override { return top_; }
  int GetRowCount() override { return visible_; }
  int GetColumnCount() override { return static_cast<int>(columns_.size()); }
  int GetColumnId(int i) override;
  using FrmItemType::KeyDown;
  bool KeyDown(int virtualKey, int itemId) override;
  void Focus(int itemId) override;
  void Release() override {}
  int GetLastRow() override { return last_; }
  int GetSelectedRow() override { return selected_; }

  // AppSetItem.
  void SetNum(int value, int ix) override;
  void SetData(void* definition) override;
  ScrollInfo* GetScrollInfo() override { return this; }
  void Scroll(platform::ui::ScrollRequest request, int position) override;
  void Refresh() override;

  // Sets the number of data rows; false when nothing changed.
  bool SetRowCount(int count);
  void ScrollTo(int row);
  void SelectRow(int row);
  // The box changed size.
  void BoxResized();

  // Geometry, box-relative, as the last layout computed it.
  QRect HeaderRect() const { return headerRect_; }
  QRect ScrollBarRect() const { return barRect_; }
  int RowsTop() const { return rowsTop_; }
  int RowPitch() const { return rowHeight_ + 4; }
  int TextHeight() const { return textHeight_; }
  int ScrollBarWidth() const { return sbWidth_; }
  QHeaderView* Header() const { return header_; }
  QScrollBar* Bar() const { return bar_; }
  // The cell at visible row j, column i, or null.
  platform::ui::UiControl* Cell(int j, int i) const;
  int CellCount() const;

 private:
  struct Template {
    platform::ui::UiControl* control;
    int id;
  };
  struct Column {
    int width;
    std::string header;
  };

  void findTemplates();
  void makeFirstRow(bool fromRecords);
  void makeWindows();
  void rebuild();
  void layout();
  void buildRows();
  void placeColumns();
  void fitHeader();
  void placeBar();
  void setHeaderItems();
  void destroyCells();
  platform::ui::UiControl* clone(platform::ui::UiControl* from, int id, int row, const QRect& place);
  FrmItemType* cellWrapper(int index) const;
  int focusedCellId() const;
  FrmItemType* visibleCell(int itemId) const;
  bool reportScroll();

  const ItemDef* def_;
  std::vector<ScrlSectColumn> records_;
  std::vector<std::string> recordHeaders_;
  int sbWidth_ = 0;
  int textHeight_ = 0;
  int rowHeight_ = 0;
  QRect headerRect_, barRect_, lastHeaderRect_;
  int rowsTop_ = 0, rowsRight_ = 0, rowsBottom_ = 0;
  int visible_ = 0;
  QSize lastSize_;
  QHeaderView* header_ = nullptr;
  QStandardItemModel* headerModel_ = nullptr;
  QScrollBar* bar_ = nullptr;
  std::unique_ptr<QObject> filter_;
  std::vector<Template> templates_;
  std::vector<Column> columns_;
  int headerCount_ = 0;
  std::vector<platform::ui::UiControl*> grid_;
  std::vector<int> heights_;
  int top_ = 0;
  int last_ = 0;
  int selected_ = -1;
};
