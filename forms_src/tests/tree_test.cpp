// Tree views: building by paths, the TreeControl interface, the selection
// refused while unfocused, clicks on a disabled tree refused, and a drag
// from one tree onto another.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>

#include "forms_src/form_tree.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

constexpr int kTreeTpl = 175;
constexpr int kTreeA = 5001;
constexpr int kTreeB = 5002;
constexpr int kEdit = 5003;

platform::DialogTemplate treeTemplate() {
  platform::DialogTemplate t;
  t.cx = 300;
  t.cy = 200;
  t.style = kWsPopup | kWsCaption | kWsVisible;
  t.caption = "Trees";
  t.fontName = "MS Shell Dlg";
  t.pointSize = 8;
  t.controls = {
      {"SysTreeView32", "", kTreeA, kVis, 0, 5, 5, 120, 150},
      {"SysTreeView32", "", kTreeB, kVis, 0, 135, 5, 120, 150},
      {"EDIT", "", kEdit, kVis, 0, 5, 165, 100, 12},
  };
  return t;
}

const int kTreeIcons[] = {1, 2, 3, 0};
const TreeItemDef kTreeADef(kTreeA, kTreeIcons, 0);
const ItemDef* const kTreeDefs[] = {&kTreeADef, nullptr};

std::string text(TreeLoc p) { return p.Text(); }

class TreeForm : public RecordingForm, public TreeControlParent {
 public:
  TreeForm() : RecordingForm(kTreeTpl, kTreeDefs) {
    a = static_cast<TreeControl*>(Query(kTreeA, static_cast<TreeControlParent*>(this)));
    b = static_cast<TreeControl*>(Query(kTreeB, static_cast<TreeControlParent*>(this)));
  }
  void TreeSelect(int id, TreeLoc& p) override { add("TreeSelect", id, p); }
  void TreeDelKey(int id) override { log.push_back("TreeDelKey " + std::to_string(id)); }
  void TreeExpanding(int id, TreeLoc& p) override { add("TreeExpanding", id, p); }
  void TreeCollapsed(int id, TreeLoc& p) override { add("TreeCollapsed", id, p); }
  void TreeContextMenu(int id, TreeLoc& p) override { add("TreeContextMenu", id, p); }
  bool TreeBeginDrag(int id, int32_t* data, TreeLoc& p) override {
    add("TreeBeginDrag", id, p);
    data[0] = 77;
    data[1] = p.Last();
    return true;
  }
  bool TreeDragOver(int id, int32_t* data, TreeLoc& p) override {
    add("TreeDragOver", id, p, data);
    return id == kTreeB && p.Last() != 2;  // node 2 refuses drops
  }
  bool TreeDrop(int id, int32_t* data, TreeLoc& p) override {
    add("TreeDrop", id, p, data);
    return true;
  }
  FrmTreeType* wrapper(int id) { return dynamic_cast<FrmTreeType*>(Intl()->Wrapper(id)); }
  QTreeWidget* tree(int id) { return static_cast<QTreeWidget*>(widget(id)); }
  TreeControl* a;
  TreeControl* b;

 private:
  void add(const char* what, int id, TreeLoc& p, const int32_t* data = nullptr) {
    std::string s = std::string(what) + " " + std::to_string(id) + " " + p.Text();
    if (data != nullptr) s += " " + std::to_string(data[0]) + "," + std::to_string(data[1]);
    log.push_back(s);
  }
};

TreeLoc path(std::initializer_list<int> levels) {
  TreeLoc p;
  for (int l : levels) p.Push(l);
  return p;
}

class Trees : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    registerTemplates();
    registerDialogTemplate(kTreeTpl, treeTemplate());
  }
  void TearDown() override { closeAll(); }
};

// Three roots; the second has two children.
void build(TreeForm& f, int id) {
  f.SetNum(id, 0, -20);
  for (const char* t : {"Root0", "Root1", "Root2"}) f.SetText(id, t, -2);
  f.SetNum(id, 1, -22);
  f.SetText(id, "Child0", -2);
  f.SetText(id, "Child1", -2);
  f.SetNum(id, 0, -21);
}

}  // namespace

TEST_F(Trees, BuildingByPathsAndPictures) {
  TreeForm f;
  FrmTreeType* t = f.wrapper(kTreeA);
  ASSERT_NE(t, nullptr);
  build(f, kTreeA);
  EXPECT_EQ(t->NodeAt(path({1, 1}))->text(0), QStringLiteral("Child1"));
  EXPECT_EQ(t->NodeAt(path({1, 1}))->data(0, Qt::UserRole).toInt(), 4);  // nodes before it
  EXPECT_EQ(t->NodeAt(path({1, 2})), nullptr);
  EXPECT_EQ(text(t->PathOf(t->NodeAt(path({1, 0})))), "[ 1 0 ]");
  // Pictures: index modulo the image count (three icons).
  EXPECT_EQ(t->ImageCount(), 3);
  f.SetNum(kTreeA, (1 << 24) | (1 << 25) | (4 << 12) | 5, 2);
  EXPECT_EQ(t->ImageOf(path({2})), 2);
  EXPECT_EQ(t->SelectedImageOf(path({2})), 1);
  f.SetNum(kTreeA, (1 << 24) | 7, 9);  // no child 9: nothing
  EXPECT_EQ(t->ImageOf(path({2})), 2);
  // TreeControl: insert takes the path's position; a path past the end appends.
  TreeLoc at = path({1, 1});
  f.a->InsertItem(at, "Between", 1, -1);
  EXPECT_EQ(t->NodeAt(path({1, 1}))->text(0), QStringLiteral("Between"));
  EXPECT_EQ(t->NodeAt(path({1, 2}))->text(0), QStringLiteral("Child1"));
  TreeLoc end = path({7});
  f.a->InsertItem(end, "Last", -1, -1);
  EXPECT_EQ(t->NodeAt(path({3}))->text(0), QStringLiteral("Last"));
  TreeLoc p2 = path({3});
  f.a->SetItem(p2, "Renamed", 0, 2);
  EXPECT_EQ(t->NodeAt(p2)->text(0), QStringLiteral("Renamed"));
  EXPECT_EQ(t->SelectedImageOf(p2), 2);
  f.a->RemoveItem(p2);
  EXPECT_EQ(t->NodeAt(p2), nullptr);
  // Expanding reports first; collapsing reports after.
  TreeLoc r1 = path({1});
  f.a->ExpandItem(r1);
  f.a->CollapseItem(r1);
  f.a->CollapseItem(r1);  // already collapsed: nothing
  EXPECT_EQ((std::vector<std::string>{"TreeExpanding 5001 [ 1 ]", "TreeCollapsed 5001 [ 1 ]"}), f.log);
  // Deleting child 0 of the current parent (the root), then the current parent.
  f.SetNum(kTreeA, 1, -22);
  f.Delete(kTreeA, 0);
  EXPECT_EQ(t->NodeAt(path({1, 0}))->text(0), QStringLiteral("Between"));
  f.Delete(kTreeA, -3);
  EXPECT_EQ(f.tree(kTreeA)->topLevelItemCount(), 2);
  EXPECT_EQ(t->NodeAt(path({1}))->text(0), QStringLiteral("Root2"));
}

TEST_F(Trees, SelectionIsRefusedWhileUnfocused) {
  TreeForm f;
  FrmTreeType* t = f.wrapper(kTreeA);
  build(f, kTreeA);
  focusControl(f, kTreeA);
  ASSERT_FALSE(t->Unfocused());
  f.tree(kTreeA)->setCurrentItem(t->NodeAt(path({0})));
  EXPECT_EQ(f.log.back(), "TreeSelect 5001 [ 0 ]");
  focusControl(f, kEdit);
  ASSERT_TRUE(t->Unfocused());
  size_t before = f.log.size();
  f.tree(kTreeA)->setCurrentItem(t->NodeAt(path({2})));
  EXPECT_EQ(f.tree(kTreeA)->currentItem(), t->NodeAt(path({0})));
  EXPECT_EQ(f.log.size(), before);
  EXPECT_EQ(text(t->Selection()), "[ 0 ]");
  // SelectItem focuses the tree first, so its selection goes through.
  TreeLoc p = path({1, 1});
  f.a->SelectItem(p);
  EXPECT_EQ(f.tree(kTreeA)->currentItem(), t->NodeAt(p));
  EXPECT_EQ(f.log.back(), "TreeSelect 5001 [ 1 1 ]");
  // The Delete key is reported; removing a node clears the selection.
  QTest::keyClick(f.tree(kTreeA), Qt::Key_Delete);
  EXPECT_EQ(f.log.back(), "TreeDelKey 5001");
  f.a->RemoveItem(p);
  EXPECT_EQ(t->Selection().Depth(), 0);
}

// Clicks on a tree whose window is disabled (held beneath a form that
// waits for an answer) are none: no menu, and no selection now or when the
// window and the focus come back.
TEST_F(Trees, ClicksWhileTheWindowIsDisabledAreNone) {
  TreeForm f;
  FrmTreeType* t = f.wrapper(kTreeA);
  build(f, kTreeA);
  focusControl(f, kTreeA);
  TreeLoc first = path({0});
  f.a->SelectItem(first);
  focusControl(f, kEdit);  // the form over the window has the focus
  f.window()->setEnabled(false);
  QTreeWidget* w = f.tree(kTreeA);
  const size_t before = f.log.size();
  QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, w->visualItemRect(t->NodeAt(path({2}))).center());
  QTest::mouseClick(w->viewport(), Qt::RightButton, Qt::NoModifier, w->visualItemRect(t->NodeAt(path({1}))).center());
  f.window()->setEnabled(true);
  focusControl(f, kTreeA);
  EXPECT_EQ(w->currentItem(), t->NodeAt(first));
  EXPECT_EQ(text(t->Selection()), "[ 0 ]");
  for (size_t i = before; i < f.log.size(); ++i) {
    EXPECT_EQ(f.log[i].find("TreeSelect 5001 [ 2 ]"), std::string::npos) << f.log[i];
    EXPECT_EQ(f.log[i].find("TreeContextMenu"), std::string::npos) << f.log[i];
  }
}

TEST_F(Trees, RightClickSelectsAndAsksForTheMenu) {
  TreeForm f;
  build(f, kTreeA);
  QTreeWidget* w = f.tree(kTreeA);
  QRect r = w->visualItemRect(f.wrapper(kTreeA)->NodeAt(path({2})));
  QTest::mouseClick(w->viewport(), Qt::RightButton, Qt::NoModifier, r.center());
  ASSERT_GE(f.log.size(), 2u);
  EXPECT_EQ(f.log[f.log.size() - 2], "TreeSelect 5001 [ 2 ]");
  EXPECT_EQ(f.log.back(), "TreeContextMenu 5001 [ 2 ]");
}

// A click on empty space drops the selection and says so, as any change of
// selection does, so the host's menus and panes follow; with nothing
// selected such a click and SelectItem on the empty path report nothing.
TEST_F(Trees, EmptySpaceClickReportsNoSelection) {
  TreeForm f;
  FrmTreeType* t = f.wrapper(kTreeA);
  build(f, kTreeA);
  focusControl(f, kTreeA);
  QTreeWidget* w = f.tree(kTreeA);
  const QRect r = w->visualItemRect(t->NodeAt(path({2})));
  QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  ASSERT_EQ(f.log.back(), "TreeSelect 5001 [ 2 ]");
  const QPoint empty(r.center().x(), w->viewport()->height() - 3);
  ASSERT_EQ(w->itemAt(empty), nullptr);
  QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
  EXPECT_EQ(f.log.back(), "TreeSelect 5001 [ ]");
  EXPECT_EQ(w->currentItem(), nullptr);
  EXPECT_EQ(t->Selection().Depth(), 0);
  const size_t before = f.log.size();
  QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
  TreeLoc none;
  f.a->SelectItem(none);
  EXPECT_EQ(f.log.size(), before);
  // SelectItem on the empty path drops a selection the program made.
  TreeLoc one = path({1});
  f.a->SelectItem(one);
  f.a->SelectItem(none);
  EXPECT_EQ(f.log.back(), "TreeSelect 5001 [ ]");
  EXPECT_EQ(w->currentItem(), nullptr);
}

TEST_F(Trees, DragFromOneTreeOntoAnother) {
  TreeForm f;
  build(f, kTreeA);
  build(f, kTreeB);
  FrmTreeType* a = f.wrapper(kTreeA);
  FrmTreeType* b = f.wrapper(kTreeB);
  QTreeWidget* wa = f.tree(kTreeA);
  QTreeWidget* wb = f.tree(kTreeB);
  QWidget* client = f.window()->client();
  auto at = [&](QTreeWidget* w, TreeLoc p) {
    return w->viewport()->mapTo(client, w->visualItemRect(f.wrapper(w == wa ? kTreeA : kTreeB)->NodeAt(p)).center());
  };
  f.log.clear();
  QPoint start = wa->visualItemRect(a->NodeAt(path({1}))).center();
  QTest::mousePress(wa->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(wa->viewport(), start + QPoint(12, 0));
  // The press selected the node (the tree had taken the focus with it).
  ASSERT_EQ(f.log, (std::vector<std::string>{"TreeSelect 5001 [ 1 ]", "TreeBeginDrag 5001 [ 1 ]"}));
  EXPECT_EQ(a->Selection().Depth(), 0);
  f.log.erase(f.log.begin());
  ASSERT_TRUE(f.Intl()->DragActive());
  ASSERT_NE(a->DragImage(), nullptr);
  EXPECT_TRUE(a->DragImage()->isVisible());
  // Over a node of the other tree: offered and highlighted; the same node is not asked again.
  QTest::mouseMove(client, at(wb, path({0})));
  QTest::mouseMove(client, at(wb, path({0})) + QPoint(1, 0));
  EXPECT_EQ(b->DropHighlight(), b->NodeAt(path({0})));
  EXPECT_EQ(a->DragImage()->pos(), at(wb, path({0})) + QPoint(1, 0) - QPoint(10, 10));
  // A refusing node loses the highlight; leaving for the edit removes it.
  QTest::mouseMove(client, at(wb, path({2})));
  EXPECT_EQ(b->DropHighlight(), nullptr);
  QTest::mouseMove(client, at(wb, path({1})));
  EXPECT_EQ(b->DropHighlight(), b->NodeAt(path({1})));
  QTest::mouseMove(client, f.widget(kEdit)->geometry().center());
  EXPECT_EQ(b->DropHighlight(), nullptr);
  QTest::mouseMove(client, at(wb, path({1})));
  QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier, at(wb, path({1})));
  EXPECT_FALSE(f.Intl()->DragActive());
  EXPECT_EQ(b->DropHighlight(), nullptr);
  EXPECT_EQ((std::vector<std::string>{"TreeBeginDrag 5001 [ 1 ]", "TreeDragOver 5002 [ 0 ] 77,1",
                                      "TreeDragOver 5002 [ 2 ] 77,1", "TreeDragOver 5002 [ 1 ] 77,1",
                                      "TreeDragOver 5002 [ 1 ] 77,1", "TreeDrop 5002 [ 1 ] 77,1"}),
            f.log);
  flushDeferredDeletes();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(a->DragImage(), nullptr);
}
