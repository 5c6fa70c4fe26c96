// Tree views: dragging a node out of the tree and dropping onto a node. The
// form's drag holds the mouse; the tree shows a drag image that follows it.
#include "forms_src/form_tree.h"

#include <QLabel>
#include <QPainter>
#include <QTreeWidget>

#include "forms_src/formintl.h"

namespace {
// How far the image's top left corner lies left of and above the mouse: at 100, 80 the label sits
// at 90, 70.
constexpr int kHotSpot = 10;

// A small grab of the node's text that the mouse carries.
QLabel* makeDragImage(QWidget* client, const QString& text, const QFont& font) {
  auto* l = new QLabel(text, client);
  l->setFont(font);
  l->setAutoFillBackground(true);
  l->setFrameShape(QFrame::Box);
  // The label lies under the mouse; without this it would take the moves and the release that the
  // client is watched for.
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->adjustSize();
  return l;
}
}  // namespace

// Converts a dialog position to the viewport's own. With the viewport at 20, 30 in the client, 25,
// 50 becomes 5, 20. Points outside the viewport, such as over a scroll bar, hit no node.
QTreeWidgetItem* FrmTreeType::nodeAtClient(int x, int y) const {
  QWidget* client = control_->window != nullptr ? control_->window->client() : nullptr;
  if (client == nullptr) return nullptr;
  QPoint p = tree()->viewport()->mapFrom(client, QPoint(x, y));
  if (!tree()->viewport()->rect().contains(p)) return nullptr;
  return tree()->itemAt(p);
}

// An empty brush gives the old node its normal background back. A visible drag image is hidden
// while the colours change and shown again afterwards.
void FrmTreeType::setHighlight(QTreeWidgetItem* node) {
  if (node == highlight_) return;
  bool shown = dragImage_ != nullptr && dragImage_->isVisible();
  if (shown) dragImage_->hide();
  if (highlight_ != nullptr) highlight_->setBackground(0, QBrush());
  highlight_ = node;
  if (node != nullptr) node->setBackground(0, tree()->palette().brush(QPalette::Highlight));
  if (shown) dragImage_->show();
}

void FrmTreeType::BeginDrag(const QPoint& viewportPos) {
  QTreeWidgetItem* node = tree()->itemAt(viewportPos);
  QWidget* client = control_->window != nullptr ? control_->window->client() : nullptr;
  if (node == nullptr || parent_ == nullptr || client == nullptr) return;
  TreeLoc path = PathOf(node);
  int32_t data[2] = {0, 0};
  auto alive = aliveToken();
  // The host decides before anything changes: it may fill in the two numbers, refuse, or even
  // destroy the tree, and in the last two cases nothing further is touched.
  if (!parent_->TreeBeginDrag(ItemId(), data, path) || !*alive) return;
  clearSelection();
  tree()->viewport()->update();
  QPoint at = tree()->viewport()->mapTo(client, viewportPos);
  delete dragImage_;
  dragImage_ = makeDragImage(client, node->text(0), tree()->font());
  dragImage_->move(at - QPoint(kHotSpot, kHotSpot));
  dragImage_->show();
  dragImage_->raise();
  // The wiring watches the client for the moves and the release.
  setDragClient(client);
  formintl_->BeginDrag(at.x(), at.y(), data[0], data[1]);
}

void FrmTreeType::DragImageMove(const QPoint& clientPos) {
  if (dragImage_ != nullptr) dragImage_->move(clientPos - QPoint(kHotSpot, kHotSpot));
}

// Runs inside the client's event delivery, so the label is hidden at once but deleted later. The
// member is cleared first, and a late move then finds no image.
void FrmTreeType::DragEnded() {
  setDragClient(nullptr);
  QLabel* image = dragImage_;
  dragImage_ = nullptr;
  if (image != nullptr) {
    image->hide();
    image->deleteLater();
  }
}

bool FrmTreeType::DragOver(int x, int y, int value1, int value2) {
  QTreeWidgetItem* node = nodeAtClient(x, y);
  if (node == nullptr) {
    setHighlight(nullptr);
    return false;
  }
  // A highlighted node was already accepted, so the host is not asked again while the mouse stays
  // on it. A refused node has no highlight and is asked about on each call.
  if (node == highlight_) return true;
  TreeLoc path = PathOf(node);
  int32_t data[2] = {value1, value2};
  auto alive = aliveToken();
  bool accepted = parent_ != nullptr && parent_->TreeDragOver(ItemId(), data, path);
  if (!*alive) return false;
  setHighlight(accepted ? node : nullptr);
  return accepted;
}

void FrmTreeType::DragLeave() { setHighlight(nullptr); }

// The highlight goes first, whatever the outcome. The tree takes the focus only if the host
// accepts the drop and the tree still exists after it.
void FrmTreeType::Drop(int x, int y, int value1, int value2) {
  setHighlight(nullptr);
  QTreeWidgetItem* node = nodeAtClient(x, y);
  if (node == nullptr || parent_ == nullptr) return;
  TreeLoc path = PathOf(node);
  int32_t data[2] = {value1, value2};
  auto alive = aliveToken();
  if (parent_->TreeDrop(ItemId(), data, path) && *alive) tree()->setFocus(Qt::OtherFocusReason);
}
