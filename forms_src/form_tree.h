// Tree views: nodes addressed by TreeLoc paths, built through AppSetItem or
// the TreeControl interface, reporting to the form's TreeControlParent; a
// node can be dragged onto other controls of the dialog.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <vector>

#include "forms_src/form_item.h"
#include "forms_src/treecontrol.h"

class QTreeWidget;
class QTreeWidgetItem;
class QObject;
class QWidget;

// Two ways of building work on one widget: the AppSetItem calls move a cursor (currentParent_,
// currentNode_), while the TreeControl calls name nodes by path. The nodes belong to the
// QTreeWidget, so the node pointers kept here own nothing and must be reset when their node is
// deleted.
class FrmTreeType : public FrmItemType, public TreeControl {
 public:
  FrmTreeType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);
  ~FrmTreeType() override;

  // AppSetItem.
  void SetNum(int value, int ix) override;
  void SetText(const char* text, int ix) override;
  void Delete(int ix) override;
  void* Query(void* parent) override;
  void FocusChanged(bool gained) override;

  // TreeControl.
  void InsertItem(TreeLoc& path, const char* text, int image, int selectedImage) override;
  void SetItem(TreeLoc& path, const char* text, int image, int selectedImage) override;
  void SetImages(TreeLoc& path, int image, int selectedImage) override;
  void RemoveItem(TreeLoc& path) override;
  void ExpandItem(TreeLoc& path) override;
  void CollapseItem(TreeLoc& path) override;
  void SelectItem(TreeLoc& path) override;

  // Drops from the dialog's drag (dialog client coordinates).
  bool DragOver(int x, int y, int value1, int value2) override;
  void DragLeave() override;
  void Drop(int x, int y, int value1, int value2) override;

  QTreeWidgetItem* NodeAt(const TreeLoc& path) const;
  TreeLoc PathOf(const QTreeWidgetItem* node) const;
  // The remembered path, which can run ahead of the widget's current item while the tree is
  // unfocused.
  const TreeLoc& Selection() const { return selection_; }
  int ImageCount() const { return static_cast<int>(images_.size()); }
  int ImageOf(const TreeLoc& path) const;
  int SelectedImageOf(const TreeLoc& path) const;
  bool Unfocused() const { return unfocused_; }
  QTreeWidgetItem* DropHighlight() const { return highlight_; }
  QLabel* DragImage() const { return dragImage_; }

  // Notices of the tree widget (wired to its signals and events).
  void SelectionChanged();
  void Expanded(QTreeWidgetItem* node);
  void Collapsed(QTreeWidgetItem* node);
  void DelKey();
  void LeftClick(const QPoint& viewportPos);
  void RightClick(const QPoint& viewportPos);
  void BeginDrag(const QPoint& viewportPos);
  void DragImageMove(const QPoint& clientPos);
  void DragEnded();

 private:
  // Null when the control's widget is not a QTreeWidget.
  QTreeWidget* tree() const;
  void loadImages(const ItemDef* def);
  void setPictures(QTreeWidgetItem* node, int flags);
  void setImage(QTreeWidgetItem* node, int image, int selectedImage);
  void deleteCurrentParent();
  void clearSelection();
  void dropSelection();
  void report(void (TreeControlParent::*call)(int, TreeLoc&), TreeLoc path);
  QTreeWidgetItem* child(QTreeWidgetItem* parent, int index) const;
  int childCount(QTreeWidgetItem* parent) const;
  QTreeWidgetItem* nodeAtClient(int x, int y) const;
  void setHighlight(QTreeWidgetItem* node);
  void setDragClient(QWidget* client);

  // Picture numbers index this list modulo its size, so an empty list has to be ruled out first.
  std::vector<QIcon> images_;
  QTreeWidgetItem* currentParent_ = nullptr;  // null = the root
  // The node that SetNum(-1) works on; null after its deletion.
  QTreeWidgetItem* currentNode_ = nullptr;
  // Set by Query. While null, notices are dropped and no drag starts.
  TreeControlParent* parent_ = nullptr;
  TreeLoc selection_;
  // Starts false, so selection changes are accepted until a loss of focus is reported.
  bool unfocused_ = false;
  bool selecting_ = false;  // our own selection change, never vetoed
  // The node to return to when a change is refused.
  QTreeWidgetItem* lastSelected_ = nullptr;
  // The node painted as drop target, which the host has accepted; null when there is none.
  QTreeWidgetItem* highlight_ = nullptr;
  // The label is a child of the client window, which may delete it first; the QPointer then turns
  // null.
  QPointer<QLabel> dragImage_;
  // Held as a plain QObject because its class is local to form_tree.cpp.
  std::unique_ptr<QObject> wiring_;
};
