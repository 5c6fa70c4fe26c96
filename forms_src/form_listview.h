// List views: rows with columns, pictures from the definition's icon lists,
// label editing accepted only when the form agrees, selection reports. A
// row's picture is drawn whole: its state image left of its image, its
// overlay image over the image.
#pragma once

#include <QIcon>
#include <QObject>
#include <memory>
#include <set>
#include <vector>

#include "forms_src/form_item.h"

class QTreeWidget;
class QTreeWidgetItem;

class FrmListType : public FrmItemType {
 public:
  static constexpr uint32_t kEditLabels = 0x0200;
  static constexpr uint32_t kSingleSel = 0x0004;

  FrmListType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  ~FrmListType() override;

  void SetText(const char* text, int ix) override;
  void SetNum(int flags, int ix) override;
  void Enable(bool on, int ix) override;
  void Delete(int ix) override;
  void Select(int ix) override;

  // The end of a label edit: true accepts the new text.
  bool LabelEdited(int row, const std::string& text);
  void SelectionChanged();
  void DoubleClicked();

  int IconCount() const { return static_cast<int>(icons_.size()); }
  int OverlayCount() const { return static_cast<int>(overlays_.size()); }
  int StateCount() const { return static_cast<int>(states_.size()); }
  // The sizes of the image lists: the normal icons of the definition's
  // icon size (the system icon size when 0 or less), the small icons of
  // the system small-icon size; a view other than the icon view shows the
  // small ones.
  int NormalIconSize() const { return normalSize_; }
  int SmallIconSize() const { return smallSize_; }
  // The size rows are drawn at in this list's view.
  int ShownIconSize() const { return shownSize_; }
  // Pictures of a row: image, overlay, state image (-1 when unset).
  int ImageOf(int row) const;
  int OverlayOf(int row) const;
  int StateOf(int row) const;

 private:
  QTreeWidget* list() const;
  int rowFor(int ix);  // -1 last, -2 append, past the end creates rows
  std::set<int> selectedRows() const;
  // The row's drawn picture from its image, overlay and state indexes.
  void drawPictures(QTreeWidgetItem* item);

  std::vector<QIcon> icons_, overlays_, states_;
  int normalSize_ = 32;
  int smallSize_ = 16;
  int shownSize_ = 16;
  std::set<int> selected_;
  std::unique_ptr<QObject> wiring_;
};
