// Tree views: paths, building operations, the TreeControl interface and the
// notices reported to the form's TreeControlParent.
#include "forms_src/form_tree.h"

#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "forms_src/formgdi.h"
#include "forms_src/formintl.h"
#include "platform/resources.h"
#include "platform/ui/ansitext.h"

using platform::ui::UiControl;

namespace {

// A new node's number goes here: how many nodes the whole tree held before it was added, so the
// first node gets 0.
constexpr int kDataRole = Qt::UserRole;
// ImageOf reads this role and answers -1 while it is unset, so image 0 stays distinct from no
// image.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelImageRole = Qt::UserRole + 2;

// Wires the tree widget's signals and events to its wrapper; dies with it.
class TreeWiring : public QObject {
 public:
  TreeWiring(FrmTreeType* t, QTreeWidget* w) : tree_(t), widget_(w) {
    connect(w, &QTreeWidget::currentItemChanged, this, [this]() { tree_->SelectionChanged(); });
    connect(w, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { tree_->Expanded(n); });
    connect(w, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { tree_->Collapsed(n); });
    w->installEventFilter(this);
    w->viewport()->installEventFilter(this);
  }
  QWidget* client = nullptr;  // watched while a drag image follows the mouse

 protected:
  // Answers false nearly everywhere, so the tree and the dialog still get the event after the
  // wrapper has heard of it. The one event swallowed is the move that starts a drag, which keeps
  // Qt from handling that move as well.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == widget_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
      tree_->DelKey();
      return false;
    }
    // The null test matters outside a drag, when client is unset. These positions are relative to
    // the client, unlike those of the viewport below.
    if (o == client && client != nullptr) {
      if (e->type() == QEvent::MouseMove) tree_->DragImageMove(static_cast<QMouseEvent*>(e)->position().toPoint());
      if (e->type() == QEvent::MouseButtonRelease) tree_->DragEnded();
      return false;
    }
    if (o != widget_->viewport()) return false;
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseMove &&
        e->type() != QEvent::MouseButtonRelease) {
      return false;
    }
    // Qt hands the mouse to a disabled tree too (its window held beneath a
    // form that waits for an answer): such a click is none.
    if (!widget_->isEnabled()) {
      pressed_ = false;
      return false;
    }
    auto* me = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        press_ = me->position().toPoint();
        // Another button pressed during a left press resets this, so neither a click nor a drag
        // comes of it.
        pressed_ = me->button() == Qt::LeftButton;
        break;
      case QEvent::MouseMove:
        // Four pixels of travel, counted across plus down, turn a press into a drag: 2 right and 2
        // down is enough, 3 right is not. The drag starts from press_, so it takes the node that
        // was pressed even if the mouse has since moved onto its neighbour. Clearing pressed_
        // first keeps the later release from counting as a click.
        if (pressed_ && (me->buttons() & Qt::LeftButton) &&
            (me->position().toPoint() - press_).manhattanLength() >= 4) {
          pressed_ = false;
          tree_->BeginDrag(press_);
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton && pressed_) tree_->LeftClick(press_);
        if (me->button() == Qt::RightButton) tree_->RightClick(me->position().toPoint());
        pressed_ = false;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  FrmTreeType* tree_;
  QTreeWidget* widget_;
  QPoint press_;
  bool pressed_ = false;
};

}  // namespace

// When the widget is not a tree there is no wiring and no picture list, which is why the entry
// points reached through AppSetItem test tree() for null themselves.
FrmTreeType::FrmTreeType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  t->setHeaderHidden(true);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  loadImages(def);
  wiring_ = std::make_unique<TreeWiring>(this, t);
}

// Moves the drag watch to another client, or ends it with null. The old client loses its filter
// first, so no more than one client is watched at a time.
void FrmTreeType::setDragClient(QWidget* client) {
  auto* w = static_cast<TreeWiring*>(wiring_.get());
  if (w == nullptr) return;
  if (w->client != nullptr) w->client->removeEventFilter(w);
  w->client = client;
  if (client != nullptr) client->installEventFilter(w);
}

// The wiring goes first: destroying it cuts the signal connections and event filters, so the
// widget can no longer call into an object that is being torn down. dragImage_ is a QPointer, so a
// label already deleted along with its client reads as null here.
FrmTreeType::~FrmTreeType() {
  wiring_.reset();
  delete dragImage_;
}

QWidget* FrmTreeType::Make(UiControl&, const platform::DialogControl&, QWidget* parent) {
  auto* t = new QTreeWidget(parent);
  t->setHeaderHidden(true);
  return t;
}

QTreeWidget* FrmTreeType::tree() const { return qobject_cast<QTreeWidget*>(widget()); }

// Pictures come either from one bitmap strip cut into imageCount equal parts or from a list of
// icon ids ended by 0. A strip 64 pixels wide with imageCount 4 gives four pictures of 16 pixels.
void FrmTreeType::loadImages(const ItemDef* def) {
  if (def == nullptr || !def->IsKind(kTreeItemDef)) return;
  auto* d = static_cast<const TreeItemDef*>(def);
  if (d->imageCount >= 1) {
    QImage strip;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (platform::findProgramResource(platform::kResBitmap, d->bitmapId, &data, &size)) strip.loadFromData(data, size);
    if (!strip.isNull()) recolourBitmap(widget(), strip);
    int w = strip.isNull() ? 0 : strip.width() / d->imageCount;
    for (int i = 0; i < d->imageCount; ++i) {
      // A bitmap that cannot be loaded still yields imageCount empty icons, so picture numbers
      // wrap at the same count as with a good one.
      images_.push_back(w > 0 ? QIcon(QPixmap::fromImage(strip.copy(i * w, 0, w, strip.height()))) : QIcon());
    }
    QPalette p = widget()->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    widget()->setPalette(p);
    return;
  }
  for (const int* id = d->icons; id != nullptr && *id != 0; ++id) images_.push_back(loadIconResource(*id));
}

// A null parent stands for the root, whose children are the top-level items. An index out of range
// gives null.
QTreeWidgetItem* FrmTreeType::child(QTreeWidgetItem* parent, int index) const {
  if (index < 0) return nullptr;
  if (parent != nullptr) return index < parent->childCount() ? parent->child(index) : nullptr;
  return index < tree()->topLevelItemCount() ? tree()->topLevelItem(index) : nullptr;
}

int FrmTreeType::childCount(QTreeWidgetItem* parent) const {
  return parent != nullptr ? parent->childCount() : tree()->topLevelItemCount();
}

// Walks down one level for each index, so path 1, 2 is the third child of the second top-level
// item. Null means either an empty path (the root) or a node that does not exist; callers that
// treat these differently have to look at the path's depth.
QTreeWidgetItem* FrmTreeType::NodeAt(const TreeLoc& path) const {
  QTreeWidgetItem* node = nullptr;
  for (int level = 0; level < path.Depth(); ++level) {
    node = child(node, path.At(level));
    if (node == nullptr) return nullptr;
  }
  return node;
}

// The inverse of NodeAt. Indexes are gathered from the node upwards and then pushed in reverse:
// the third child of the second top-level item collects 2, 1 and becomes path 1, 2. A null node
// gives an empty path.
TreeLoc FrmTreeType::PathOf(const QTreeWidgetItem* node) const {
  std::vector<int> up;
  for (const QTreeWidgetItem* n = node; n != nullptr; n = n->parent()) {
    up.push_back(n->parent() != nullptr ? n->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(n))
                                        : tree()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(n)));
  }
  TreeLoc path;
  for (auto it = up.rbegin(); it != up.rend(); ++it) path.Push(*it);
  return path;
}

int FrmTreeType::ImageOf(const TreeLoc& path) const {
  QTreeWidgetItem* n = NodeAt(path);
  return n != nullptr && n->data(0, kImageRole).isValid() ? n->data(0, kImageRole).toInt() : -1;
}

int FrmTreeType::SelectedImageOf(const TreeLoc& path) const {
  QTreeWidgetItem* n = NodeAt(path);
  return n != nullptr && n->data(0, kSelImageRole).isValid() ? n->data(0, kSelImageRole).toInt() : -1;
}

// A negative number leaves that picture as it was. The number is stored as given, but the icon is
// picked modulo the picture count: with 4 pictures, image 6 is stored as 6 and shows picture 2.
void FrmTreeType::setImage(QTreeWidgetItem* node, int image, int selectedImage) {
  int n = static_cast<int>(images_.size());
  if (image >= 0) {
    node->setData(0, kImageRole, image);
    if (n > 0) node->setIcon(0, images_[image % n]);
  }
  if (selectedImage >= 0) node->setData(0, kSelImageRole, selectedImage);
}

// Unpacks both picture numbers from one value: bit 24 says that the low 12 bits hold the image,
// bit 25 that bits 12 to 15 hold the selected image. With 4 pictures, 0x03002001 sets image 1 and
// selected image 2; 0x01000005 sets image 1 and leaves the selected one alone. The test for n == 0
// also guards the modulo.
void FrmTreeType::setPictures(QTreeWidgetItem* node, int flags) {
  int n = static_cast<int>(images_.size());
  if (node == nullptr || n == 0) return;
  setImage(node, (flags & (1 << 24)) ? (flags & 0xFFF) % n : -1, (flags & (1 << 25)) ? ((flags >> 12) & 0xF) % n : -1);
}

// Negative indexes steer a cursor over the tree: -20 goes to the root, -21 up one level, -22 down
// into child number value, and -1 sets the pictures of the current node. From 0 up, ix picks a
// child of the current parent, which becomes the current node. A move to a child that does not
// exist leaves the cursor where it was.
void FrmTreeType::SetNum(int value, int ix) {
  if (tree() == nullptr) return;
  switch (ix) {
    case -20:
      currentParent_ = nullptr;
      return;
    case -21:
      if (currentParent_ != nullptr) currentParent_ = currentParent_->parent();
      return;
    case -22:
      if (QTreeWidgetItem* c = child(currentParent_, value)) currentParent_ = c;
      return;
    case -1:
      // With no current node yet, the first child of the current parent is taken; setPictures
      // copes if there is none.
      if (currentNode_ == nullptr) currentNode_ = child(currentParent_, 0);
      setPictures(currentNode_, value);
      return;
    default:
      if (ix < 0) return;
      if (QTreeWidgetItem* c = child(currentParent_, ix)) {
        currentNode_ = c;
        setPictures(c, value);
      }
  }
}

// Only -2 is handled: it appends a node under the current parent and makes it the current node, so
// that a following SetNum with -1 sets its pictures.
void FrmTreeType::SetText(const char* text, int ix) {
  QTreeWidget* t = tree();
  if (t == nullptr || ix != -2) return;
  int count = 0;
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) ++count;
  auto* node = new QTreeWidgetItem(QStringList(platform::ansiToQString(text)));
  node->setData(0, kDataRole, count);
  QSignalBlocker block(t);
  if (currentParent_ != nullptr) {
    currentParent_->addChild(node);
  } else {
    t->addTopLevelItem(node);
  }
  currentNode_ = node;
}

// Clears the remembered path, the widget's selection and the fallback node together, without
// telling the host. Callers that owe the host a notice send it themselves.
void FrmTreeType::clearSelection() {
  QTreeWidget* t = tree();
  selection_.Clear();
  QSignalBlocker block(t);
  t->clearSelection();
  t->setCurrentItem(nullptr);
  lastSelected_ = nullptr;
}

// Nothing selected any more: the host hears of it like of any other change
// of selection (its menus and panes follow the tree).
void FrmTreeType::dropSelection() {
  QTreeWidget* t = tree();
  // With nothing selected there is no change to tell, so repeated clicks on empty space send no
  // further notices.
  if (t == nullptr || (selection_.Depth() == 0 && t->currentItem() == nullptr)) return;
  clearSelection();
  report(&TreeControlParent::TreeSelect, selection_);
}

// At the root this empties the whole tree. Otherwise the cursor steps up to the grandparent before
// the node is deleted, as its parent could not be asked for afterwards.
void FrmTreeType::deleteCurrentParent() {
  QTreeWidget* t = tree();
  QTreeWidgetItem* gone = currentParent_;
  {
    QSignalBlocker block(t);
    if (gone == nullptr) {
      t->clear();
    } else {
      currentParent_ = gone->parent();
      delete gone;
    }
  }
  currentNode_ = nullptr;
  // Qt may have moved the current item during the deletion while signals were blocked, so the
  // fallback node is read afresh.
  lastSelected_ = t->currentItem();
  // A remembered selection is dropped and reported as an empty path, even if it lay outside the
  // deleted branch.
  if (selection_.Depth() == 0) return;
  clearSelection();
  report(&TreeControlParent::TreeSelect, selection_);
}

// An index of -3 deletes the current parent itself; other values are taken as the index of one of
// its children.
void FrmTreeType::Delete(int ix) {
  if (tree() == nullptr) return;
  if (ix == -3) {
    deleteCurrentParent();
    return;
  }
  QTreeWidgetItem* c = child(currentParent_, ix);
  if (c == nullptr) return;
  QSignalBlocker block(tree());
  if (currentNode_ == c || (currentNode_ != nullptr && c->indexOfChild(currentNode_) >= 0)) currentNode_ = nullptr;
  delete c;
  lastSelected_ = tree()->currentItem();
}

// Exchanges interfaces: the host hands in its TreeControlParent and gets the TreeControl back.
// Both travel as void*, so each side must pass exactly that base type. The cast to TreeControl is
// needed because it is the second base class, and its address can differ from that of the whole
// object.
void* FrmTreeType::Query(void* parent) {
  parent_ = static_cast<TreeControlParent*>(parent);
  return static_cast<TreeControl*>(this);
}

// The path is taken by value since the host receives a reference it may write to; this way neither
// selection_ nor a caller's path changes under it.
void FrmTreeType::report(void (TreeControlParent::*call)(int, TreeLoc&), TreeLoc path) {
  if (parent_ != nullptr) (parent_->*call)(ItemId(), path);
}

// The path names the place the new node shall take. Its last index is cut to the number of
// siblings, so 10 under a parent with 3 children appends at 3.
void FrmTreeType::InsertItem(TreeLoc& path, const char* text, int image, int selectedImage) {
  QTreeWidget* t = tree();
  if (t == nullptr || path.Depth() == 0) return;
  TreeLoc up = path.Parent();
  QTreeWidgetItem* parent = NodeAt(up);
  // NodeAt gives null for the root too; only a null with a non-empty parent path means that the
  // parent is missing.
  if (up.Depth() > 0 && parent == nullptr) return;
  auto* node = new QTreeWidgetItem(QStringList(platform::ansiToQString(text)));
  setImage(node, image, selectedImage);
  int at = std::min(path.Last(), childCount(parent));
  QSignalBlocker block(t);
  if (parent != nullptr) {
    parent->insertChild(at, node);
  } else {
    t->insertTopLevelItem(at, node);
  }
}

void FrmTreeType::SetItem(TreeLoc& path, const char* text, int image, int selectedImage) {
  QTreeWidgetItem* n = NodeAt(path);
  if (n == nullptr) return;
  n->setText(0, platform::ansiToQString(text));
  setImage(n, image, selectedImage);
}

void FrmTreeType::SetImages(TreeLoc& path, int image, int selectedImage) {
  if (QTreeWidgetItem* n = NodeAt(path)) setImage(n, image, selectedImage);
}

// An empty path acts on the cursor's current parent, not on a node. For a named node the selection
// is dropped first, wherever it was, and without a notice.
void FrmTreeType::RemoveItem(TreeLoc& path) {
  if (path.Depth() == 0) {
    deleteCurrentParent();
    return;
  }
  QTreeWidgetItem* n = NodeAt(path);
  if (n == nullptr) return;
  clearSelection();
  if (currentNode_ == n) currentNode_ = nullptr;
  if (currentParent_ == n) currentParent_ = n->parent();
  QSignalBlocker block(tree());
  delete n;
}

// The host is told before the node opens, so it can still add the children. Signals are blocked
// for the opening itself, or Expanded would report it a second time.
void FrmTreeType::ExpandItem(TreeLoc& path) {
  QTreeWidgetItem* n = NodeAt(path);
  if (n == nullptr || n->isExpanded()) return;
  auto alive = aliveToken();
  report(&TreeControlParent::TreeExpanding, path);
  // The host may have destroyed this object during the notice; the token outlives it and tells.
  if (!*alive) return;
  QSignalBlocker block(tree());
  n->setExpanded(true);
}

// Unlike expanding, the notice follows the change. It is sent once, since the widget's own signal
// is blocked.
void FrmTreeType::CollapseItem(TreeLoc& path) {
  QTreeWidgetItem* n = NodeAt(path);
  if (n == nullptr || !n->isExpanded()) return;
  {
    QSignalBlocker block(tree());
    n->setExpanded(false);
  }
  report(&TreeControlParent::TreeCollapsed, path);
}

void FrmTreeType::SelectItem(TreeLoc& path) {
  if (path.Depth() == 0) {
    dropSelection();
    return;
  }
  QTreeWidgetItem* n = NodeAt(path);
  if (n == nullptr) return;
  // Taking the focus comes before the change; selecting_ then lets the change through even if the
  // tree is still marked unfocused. The notice to the host comes from SelectionChanged, so
  // choosing the node that is already current sends none.
  tree()->setFocus(Qt::OtherFocusReason);
  selecting_ = true;
  tree()->setCurrentItem(n);
  selecting_ = false;
}

// Runs on each change of the current item that is not signal-blocked, and either refuses it or
// records and reports it.
void FrmTreeType::SelectionChanged() {
  QTreeWidget* t = tree();
  QTreeWidgetItem* now = t->currentItem();
  if (unfocused_ && !selecting_) {
    // A selection change while the tree has no focus is refused.
    QSignalBlocker block(t);
    t->setCurrentItem(lastSelected_);
    // Current item and selection are separate in Qt, so with no node to go back to the selection
    // has to be cleared as well.
    if (lastSelected_ == nullptr) t->clearSelection();
    return;
  }
  lastSelected_ = now;
  // A change to no node is not reported here; dropSelection does that where the host needs to
  // know.
  if (now == nullptr) return;
  selection_ = PathOf(now);
  report(&TreeControlParent::TreeSelect, selection_);
}

// On gaining focus the remembered path is made current again, which also carries out a click that
// LeftClick only noted while the tree was unfocused. SelectionChanged then reports it.
void FrmTreeType::FocusChanged(bool gained) {
  unfocused_ = !gained;
  if (gained && selection_.Depth() > 0) {
    if (QTreeWidgetItem* n = NodeAt(selection_)) {
      if (tree()->currentItem() != n) {
        selecting_ = true;
        tree()->setCurrentItem(n);
        selecting_ = false;
      }
    }
  }
  FrmItemType::FocusChanged(gained);
}

void FrmTreeType::Expanded(QTreeWidgetItem* node) { report(&TreeControlParent::TreeExpanding, PathOf(node)); }
void FrmTreeType::Collapsed(QTreeWidgetItem* node) { report(&TreeControlParent::TreeCollapsed, PathOf(node)); }

void FrmTreeType::DelKey() {
  if (parent_ != nullptr) parent_->TreeDelKey(ItemId());
}

// A click on a node of a focused tree needs nothing here, as the widget's own selection change
// reports it. An unfocused tree refuses that change, so the path is kept for FocusChanged.
void FrmTreeType::LeftClick(const QPoint& pos) {
  QTreeWidgetItem* hit = tree()->itemAt(pos);
  if (unfocused_) {
    if (hit != nullptr) selection_ = PathOf(hit);
    return;
  }
  if (hit == nullptr) dropSelection();
}

void FrmTreeType::RightClick(const QPoint& pos) {
  QTreeWidgetItem* hit = tree()->itemAt(pos);
  if (hit == nullptr) {
    dropSelection();
    return;
  }
  selecting_ = true;
  {
    // Blocking the signal and reporting by hand gives exactly one TreeSelect before the menu
    // notice, even when the node was already current.
    QSignalBlocker block(tree());
    tree()->setCurrentItem(hit);
  }
  selecting_ = false;
  lastSelected_ = hit;
  selection_ = PathOf(hit);
  auto alive = aliveToken();
  report(&TreeControlParent::TreeSelect, selection_);
  // The first notice may have destroyed the tree, in which case no menu is asked for.
  if (*alive) report(&TreeControlParent::TreeContextMenu, selection_);
}
