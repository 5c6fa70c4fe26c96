/*
 * Plays mouse and key scripts against the editor control in a real window and compares the page,
 * the selection and the hit map afterwards. A press either places the current tool's item,
 * selects, drags or starts a rubber band, depending on the tool, the modifier and what the hit map
 * holds under the pointer. Selecting an item also takes it to the end of the page's list, so
 * indexes shift between steps: the tests keep PageItemDef pointers and look up pixels again after
 * each selection. Tests on the modified state save the project first.
 */
#include "Graphics/gritem.h"
#include "QVAPPS/pageedit/tests/editor_fixture.h"
#include "model/pageitemdef.h"

namespace pageedit {
namespace {

using EditorTest = EditorFixture;

TEST_F(EditorTest, EveryToolPlacesExactlyOneItemAndClearsItself) {
  // Tool numbers with the item kind each must create; 3 is left out and has its own test below.
  const struct {
    int32_t tool;
    int32_t kind;
  } kTools[] = {{1, PIK_BARGRAPH}, {2, PIK_LED}, {4, PIK_TEXT}, {5, PIK_TEXT + 1}, {6, PIK_TEXT + 2},
                {7, PIK_LINK},     {8, PIK_NUMERIC}, {9, PIK_GRAPH}};
  int32_t count = page_->itemCount();
  for (const auto& t : kTools) {
    api_->SetTool(t.tool);
    EXPECT_NE(editor_->Cursor().shape(), Qt::ArrowCursor) << t.tool;
    const int updates = host_.toolbarUpdates;
    Click(QPoint(700, 560));
    ASSERT_EQ(page_->itemCount(), count + 1) << t.tool;
    ASSERT_EQ(editor_->Contents()->Count(), count + 1) << t.tool;
    PageItemDef* made = page_->getItemAt(count);
    EXPECT_EQ(made->itemKind(), t.kind);
    EXPECT_EQ(made->x, editor_->Tools()->FromScreenX(700));
    // Only the trend chart gets a size of its own; the other kinds are stored with 0 by 0, like
    // those in the fixture.
    EXPECT_EQ(made->width, t.tool == 9 ? 60000 : 0);
    EXPECT_EQ(made->height, t.tool == 9 ? 30000 : 0);
    EXPECT_EQ(editor_->Tool(), 0);
    EXPECT_EQ(editor_->Cursor().shape(), Qt::ArrowCursor);
    // One update per placement, so the tool bar can follow the tool's return to 0.
    EXPECT_EQ(host_.toolbarUpdates, updates + 1);
    ++count;
    // The next press selects instead of placing.
    Click(Empty());
    EXPECT_EQ(page_->itemCount(), count);
  }
}

TEST_F(EditorTest, AToolOutsideTheTablePlacesNothingButClears) {
  // The number missing from the table above. The click still uses up the tool and tells the host
  // once, but adds no item.
  api_->SetTool(3);
  Click(QPoint(700, 560));
  EXPECT_EQ(page_->itemCount(), kItemCount);
  EXPECT_EQ(editor_->Tool(), 0);
  EXPECT_EQ(host_.toolbarUpdates, 1);
}

TEST_F(EditorTest, ClickSelectsAndCtrlClickDeselectsWithoutADrag) {
  PageItemDef* led = page_->getItemAt(kLed);
  Click(PixelOf(kLed));
  ASSERT_EQ(Selection().size(), 1u);
  EXPECT_EQ(editor_->Contents()->Item(Selection()[0])->GetDef(), led);
  // Brought to the front.
  EXPECT_EQ(page_->getItemAt(kItemCount - 1), led);
  const int32_t x = led->x;
  // The click took the LED to the last index, so its pixel is looked up there and no longer at
  // kLed.
  const QPoint p = PixelOf(kItemCount - 1);
  // The press with Ctrl on a selected item takes it out of the selection, so the moves that follow
  // have nothing to drag and x must stay.
  Drag(p, p + QPoint(30, 30), Qt::ControlModifier);
  EXPECT_TRUE(Selection().empty());
  EXPECT_EQ(led->x, x);
  EXPECT_FALSE(editor_->Dragging());
}

TEST_F(EditorTest, CtrlClickAddsAndMovesTheWholeSelection) {
  PageItemDef* bar = page_->getItemAt(kBar);
  PageItemDef* text = page_->getItemAt(kText0);
  Click(PixelOf(kBar));
  const int32_t barX = bar->x, textX = text->x, textY = text->y;
  // With the bar moved from index 0 to the end, the text at 3 has slid down to 2.
  const QPoint p = PixelOf(kText0 - 1);  // the bar went to the front
  Drag(p, p + QPoint(20, 10), Qt::ControlModifier);
  EXPECT_EQ(Selection().size(), 2u);
  // Expected values go through screen pixels, as the drag does: the old position in pixels plus
  // 20, converted back to page units.
  EXPECT_EQ(bar->x, editor_->Tools()->FromScreenX(editor_->Tools()->ToScreenX(barX) + 20));
  EXPECT_EQ(text->x, editor_->Tools()->FromScreenX(editor_->Tools()->ToScreenX(textX) + 20));
  EXPECT_EQ(text->y, editor_->Tools()->FromScreenY(editor_->Tools()->ToScreenY(textY) + 10));
}

TEST_F(EditorTest, RubberBandTakesOnlyWhatLiesWhollyInside) {
  const GdiRect led = ItemOf(page_->getItemAt(kLed))->GetRect();
  const GdiRect num = ItemOf(page_->getItemAt(kNumeric))->GetRect();
  // Around the LED; the band ends inside the numeric field, which it only touches.
  Drag(QPoint(led.left - 3, led.top - 3), QPoint(led.right + 3, num.top + 2));
  ASSERT_EQ(Selection().size(), 1u);
  EXPECT_EQ(editor_->Contents()->Item(Selection()[0])->GetDef()->itemKind(), PIK_LED);
  EXPECT_FALSE(editor_->BandShown());
  // A band of nothing clears the selection.
  Drag(QPoint(770, 600), QPoint(790, 630));
  EXPECT_TRUE(Selection().empty());
}

TEST_F(EditorTest, ADragMovesTheSelection) {
  PageItemDef* num = page_->getItemAt(kNumeric);
  const int sx = ItemOf(num)->ScreenX(), sy = ItemOf(num)->ScreenY();
  MarkClean();
  // No click comes first: a single press must both select the item and begin the drag.
  const QPoint p = PixelOf(kNumeric);
  Drag(p, p + QPoint(-15, 25));
  EXPECT_EQ(ItemOf(num)->ScreenX(), sx - 15);
  EXPECT_EQ(ItemOf(num)->ScreenY(), sy + 25);
  EXPECT_TRUE(theProject->isDirty());
}

TEST_F(EditorTest, ArrowsMoveTheSelectionByOnePixel) {
  PageItemDef* link = page_->getItemAt(kLink);
  Click(PixelOf(kLink));
  const int sx = ItemOf(link)->ScreenX(), sy = ItemOf(link)->ScreenY();
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Up);
  EXPECT_EQ(ItemOf(link)->ScreenX(), sx + 2);
  // Screen y grows downward, so one step up is minus one.
  EXPECT_EQ(ItemOf(link)->ScreenY(), sy - 1);
}

TEST_F(EditorTest, ArrowsWithNothingSelectedStillRedrawAndMarkThePageChanged) {
  MarkClean();
  DIBSect* map = editor_->HitMap();
  // The pixel is found before the map is blanked, since the search reads that same map.
  const QPoint p = PixelOf(kBar);
  map->Fill(0);  // a redraw paints the items back
  Key(Qt::Key_Left);
  // The hit map stores the item's index plus one and keeps 0 for no item. After the blanking, this
  // value can only come from a redraw.
  EXPECT_EQ(static_cast<int>(map->GetPixel(p.x(), p.y())), kBar + 1);
  EXPECT_TRUE(theProject->isDirty());
  EXPECT_EQ(page_->getItemAt(kBar)->x, 6000);
}

TEST_F(EditorTest, ATrendChartResizesInItsHandleAndMovesElsewhere) {
  PageItemDef* trend = page_->getItemAt(kTrend);
  Click(PixelOf(kTrend));  // selected: the handle is drawn
  // Read after the click, so the handle is aimed at from the rectangle of the selected chart.
  GdiRect r = ItemOf(trend)->GetRect();
  const int32_t w = trend->width, x = trend->x;
  // Pressed two pixels inside the lower right corner, within the handle, and pulled 40 right and
  // 20 down: the size grows while x stays.
  Drag(QPoint(r.right - 2, r.bottom - 2), QPoint(r.right + 38, r.bottom + 18));
  EXPECT_GT(trend->width, w);
  EXPECT_GT(trend->height, 30000);
  EXPECT_EQ(trend->x, x);
  EXPECT_EQ(ItemOf(trend)->GetGrItem()->GetWidth(), editor_->Tools()->ToPixelsX(trend->width));
  r = ItemOf(trend)->GetRect();
  const int32_t w2 = trend->width;
  // Pressed 20 pixels inside the upper left corner, away from the handle, so the same chart moves
  // by 50 - 20 = 30 pixels and keeps its width.
  Drag(QPoint(r.left + 20, r.top + 20), QPoint(r.left + 50, r.top + 20));
  EXPECT_EQ(trend->width, w2);
  EXPECT_EQ(ItemOf(trend)->ScreenX(), r.left + 30);
}

TEST_F(EditorTest, DeleteKeyAndTheCommandsReachTheMainWindow) {
  Click(PixelOf(kText2));
  EXPECT_TRUE(mainForm_.blockCommands.back());
  Key(Qt::Key_Delete);
  EXPECT_EQ(page_->itemCount(), kItemCount - 1);
  EXPECT_FALSE(mainForm_.blockCommands.back());
  // The mouse has not moved since the click, yet the editor must not go on naming the deleted item
  // as hot.
  EXPECT_EQ(editor_->Hot(), 0);
  // Ctrl+C, Ctrl+V, Ctrl+X through the keyboard.
  Click(PixelOf(kText1));
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(g_itemPasteBuffer->HasContents());
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(page_->itemCount(), kItemCount);
  // Cuts the copy just pasted, which the paste left selected: 8 items, then 9, then 8 again.
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(page_->itemCount(), kItemCount - 1);
  Key(Qt::Key_C);  // without Ctrl nothing
  EXPECT_EQ(page_->itemCount(), kItemCount - 1);
  // The cut left nothing selected, so there is nothing to delete.
  EXPECT_FALSE(api_->Delete());
}

TEST_F(EditorTest, ANewScaleOrSizeRetoolsAndDropsTheSelection) {
  Click(PixelOf(kBar));
  ASSERT_EQ(Selection().size(), 1u);
  page_->setScale(1.25);
  api_->Refresh();
  EXPECT_TRUE(Selection().empty());
  const int requests = host_.refreshRequests;
  // A resize asks the host for a refresh; the test then plays the host's part by calling Refresh,
  // after which the hit map has the new width.
  editor_->Sized(600, 480);
  EXPECT_EQ(host_.refreshRequests, requests + 1);
  api_->Refresh();
  EXPECT_EQ(editor_->HitMap()->Width(), 600);
}


// Deleting, cutting and bringing items to the front change what the page
// saves: each marks the project modified; selecting the item already in
// front changes nothing.
TEST_F(EditorTest, DeletingCuttingAndBringingToTheFrontMarkTheProjectModified) {
  // Kept as pointers because each step below changes the indexes.
  PageItemDef* picture = page_->getItemAt(kPicture);
  PageItemDef* trend = page_->getItemAt(kTrend);
  MarkClean();
  // The band selects the picture without dragging it, so the modified mark can only come from the
  // change of order, index 6 to 8.
  BandAround(picture);  // taken to the front
  ASSERT_EQ(Selection().size(), 1u);
  EXPECT_EQ(page_->getItemAt(kItemCount - 1), picture);
  EXPECT_TRUE(theProject->isDirty());

  // Saved again before each step, so that a mark left by the one before cannot pass for its own.
  MarkClean();
  BandAround(picture);  // already in front
  EXPECT_FALSE(theProject->isDirty());
  Key(Qt::Key_Delete);
  EXPECT_EQ(page_->itemCount(), kItemCount - 1);
  EXPECT_TRUE(theProject->isDirty());

  MarkClean();
  // Deleting the picture made the chart the last item, so selecting it changes no order.
  BandAround(trend);  // in front again now the picture is gone
  ASSERT_EQ(Selection().size(), 1u);
  EXPECT_FALSE(theProject->isDirty());
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(page_->itemCount(), kItemCount - 2);
  EXPECT_TRUE(theProject->isDirty());
}

}  // namespace
}  // namespace pageedit
