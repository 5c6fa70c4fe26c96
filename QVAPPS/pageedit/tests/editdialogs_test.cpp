// A double click opens the property dialog of the item's kind.
#include "QVAPPS/pagedlgs/tests/dlg_fixture.h"
#include "QVAPPS/pageedit/tests/editor_fixture.h"
#include "model/fncblkdef.h"
#include "model/pageitemdef.h"

namespace pageedit {
namespace {

class EditDialogs : public EditorFixture {
 protected:
  EditDialogs() { pdtest::takeFirstTreeSelection(); }
  void DoubleClick(QPoint p) {
    QTest::mouseMove(W(), p);
    QTest::mouseDClick(W(), Qt::LeftButton, Qt::NoModifier, p);
  }
  DefCord CordOf(int item) { return static_cast<PointItemDef*>(page_->getItemAt(item))->cord; }
};

TEST_F(EditDialogs, TextItemsOpenTheTextEditor) {
  PageItemDef* text = page_->getItemAt(kText1);
  const int width = ItemOf(text)->GetRect().width();
  whenShown(IDD_TEXT_EDIT, [&](Form* f) {
    EXPECT_EQ(textOf(f, IDC_PD_TEXT), "Supply");
    auto* e = qobject_cast<QLineEdit*>(widgetOf(f, IDC_PD_TEXT));
    ASSERT_NE(e, nullptr);
    e->setText("Supply water temperature");
    press(f, IDC_PD_OK);
  });
  DoubleClick(PixelOf(kText1));
  EXPECT_STREQ(static_cast<TextItemDef*>(text)->text, "Supply water temperature");
  // The graphic item was made anew from the definition.
  EXPECT_GT(ItemOf(text)->GetRect().width(), width);
}

TEST_F(EditDialogs, LinksOpenTheLinkPickerAndPointsThePointFinder) {
  whenShown(IDD_LINK_PICKER, [&](Form* f) { press(f, pdtest::kCancel); });
  DoubleClick(PixelOf(kLink));
  EXPECT_FALSE(pdtest::isOpen(IDD_LINK_PICKER));
  whenShown(IDD_POINT_FINDER, [&](Form* f) { press(f, pdtest::kCancel); });
  DoubleClick(PixelOf(kNumeric));
  EXPECT_FALSE(pdtest::isOpen(IDD_POINT_FINDER));
}

TEST_F(EditDialogs, AGraphsPointsBecomeTheChosenBlocksInOrder) {
  auto* graph = static_cast<GraphItemDef*>(page_->getItemAt(kTrend));
  const DefCord temp = graph->cords.at(0);
  DeviceDef* dev = theProject->deviceOfCord(DefCord::withLevel(temp, kCordDevice));
  ASSERT_NE(dev, nullptr);
  whenShown(IDD_MULTI_POINT_FINDER, [&](Form* f) {
    EXPECT_EQ(pdtest::rowsOf(f, IDC_PD_CHOSEN).size(), 1u);
    ASSERT_TRUE(pdtest::selectTreeNode(f, dev->getDisplayName(emptyDefCord)));
    pdtest::selectRows(f, IDC_PD_BLOCKS, {pdtest::rowNamed(f, IDC_PD_BLOCKS, "Level")});
    press(f, IDC_PD_ADD);
    press(f, IDC_PD_OK);
  });
  DoubleClick(PixelOf(kTrend));
  ASSERT_EQ(graph->cords.size(), 2u);
  EXPECT_TRUE(graph->cords[0].equals(temp));
  EXPECT_TRUE(graph->cords[1].equals(CordOf(kBar)));  // the bar graph shows Level
}


// New points of a graph are an edit of the page; the dialog cancelled or
// accepted without a change leaves the graph and the project alone. (The
// double click's own press and release count as a drop: the project is made
// clean again once the dialog is up.)
TEST_F(EditDialogs, AGraphsNewPointsMarkTheProjectModifiedAndNoChangeDoesNot) {
  auto* graph = static_cast<GraphItemDef*>(page_->getItemAt(kTrend));
  DeviceDef* dev = theProject->deviceOfCord(DefCord::withLevel(graph->cords.at(0), kCordDevice));
  ASSERT_NE(dev, nullptr);
  for (int button : {pdtest::kCancel, static_cast<int>(IDC_PD_OK)}) {
    SCOPED_TRACE(button);
    whenShown(IDD_MULTI_POINT_FINDER, [&](Form* f) {
      MarkClean();
      press(f, button);
    });
    DoubleClick(PixelOf(kTrend));
    EXPECT_FALSE(pdtest::isOpen(IDD_MULTI_POINT_FINDER));
    EXPECT_EQ(graph->cords.size(), 1u);
    EXPECT_FALSE(theProject->isDirty());
  }
  whenShown(IDD_MULTI_POINT_FINDER, [&](Form* f) {
    MarkClean();
    ASSERT_TRUE(pdtest::selectTreeNode(f, dev->getDisplayName(emptyDefCord)));
    pdtest::selectRows(f, IDC_PD_BLOCKS, {pdtest::rowNamed(f, IDC_PD_BLOCKS, "Level")});
    press(f, IDC_PD_ADD);
    press(f, IDC_PD_OK);
  });
  DoubleClick(PixelOf(kTrend));
  ASSERT_EQ(graph->cords.size(), 2u);
  EXPECT_TRUE(theProject->isDirty());
}

}  // namespace
}  // namespace pageedit
