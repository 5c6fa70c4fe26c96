#include <cstring>

#include "Graphics/gritem.h"
#include "QVAPPS/pageedit/pagecontents.h"
#include "QVAPPS/pageedit/tests/pageedit_fixture.h"
#include "model/pageitemdef.h"

namespace pageedit {
namespace {

class PageContentsTest : public PageFixture {
 protected:
  PageContentsTest()
      : tools_(createSizedDrawingTools(nullptr, 800, 640, 5, 4, 1.0)), contents_(newPageContents(page_, tools_.get())) {}

  // Declared before contents_, which is built with a pointer to these tools: members are destroyed
  // in reverse order, so the contents go first.
  std::unique_ptr<SizedDrawingTools> tools_;
  std::unique_ptr<PageContents> contents_;
};

TEST_F(PageContentsTest, EveryItemOfThePageHasItsGraphicItem) {
  ASSERT_EQ(contents_->Count(), kItemCount);
  // In the order of the Item enumerators. The picture, at index 6, is expected to answer the bar
  // graph's kind, not one of its own.
  const int kinds[kItemCount] = {kGrKindBarGraph, kGrKindLed, kGrKindNumeric, kGrKindText, kGrKindText + 1,
                                 kGrKindText + 2, kGrKindBarGraph, kGrKindLink, kGrKindGraph};
  for (int i = 0; i < kItemCount; ++i) {
    PageGrItem* item = contents_->Item(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetDef(), page_->getItemAt(i));
    ASSERT_NE(item->GetGrItem(), nullptr) << i;
    EXPECT_EQ(item->GetGrItem()->GetKind(), kinds[i]) << i;
    const GdiRect r = item->GetRect();
    EXPECT_GT(r.width(), 0) << i;
    EXPECT_GT(r.height(), 0) << i;
  }
  // The trend chart has the definition's size in pixels (or its least size).
  EXPECT_GE(contents_->Item(kTrend)->GetRect().width(), tools_->ToPixelsX(60000));
  EXPECT_LE(contents_->Item(kTrend)->GetRect().width(), tools_->ToPixelsX(60000) * 11 / 10);
  // An index one past the end or below zero gives null, so callers may probe without checking the
  // range first.
  EXPECT_EQ(contents_->Item(kItemCount), nullptr);
  EXPECT_EQ(contents_->Item(-1), nullptr);
}

TEST_F(PageContentsTest, MoveToKeepsPageUnits) {
  PageGrItem* item = contents_->Item(kBar);
  item->MoveTo(item->ScreenX() + 10, item->ScreenY() + 20);
  // The expected x goes through pixels: 6000 is turned into a screen position, 10 is added, and
  // the sum is converted back. Adding a converted distance to 6000 could differ by the rounding.
  EXPECT_EQ(item->GetDef()->x, tools_->FromScreenX(tools_->ToScreenX(6000) + 10));
  EXPECT_EQ(item->ScreenY(), tools_->ToScreenY(8000) + 20);
}

TEST_F(PageContentsTest, SelectionIsToldToTheMainWindow) {
  contents_->Select(2);
  contents_->Select(5);
  contents_->Select(99);  // ignored
  EXPECT_EQ(contents_->GetSelection(), (std::vector<int32_t>{2, 5}));
  contents_->Deselect(2);
  contents_->ClearSelection();
  EXPECT_TRUE(contents_->GetSelection().empty());
  // Four entries for five calls: the two valid selects, the deselect that still leaves item 5
  // selected, and the clear. The out of range select reports nothing.
  EXPECT_EQ(mainForm_.blockCommands, (std::vector<bool>{true, true, true, false}));
}

TEST_F(PageContentsTest, BringToFrontReordersPageAndList) {
  PageItemDef* bar = page_->getItemAt(kBar);
  PageItemDef* text = page_->getItemAt(kText1);
  EXPECT_EQ(contents_->BringToFront(kItemCount - 1), kItemCount - 1);  // the last stays
  EXPECT_EQ(page_->getItemAt(kItemCount - 1)->itemKind(), PIK_GRAPH);
  // The list form keeps the order given: the bar ends at index 7 and the text at 8 of the nine
  // items, and the LED, once at 1, moves down to 0.
  contents_->BringToFront(std::vector<int32_t>{kBar, kText1});
  EXPECT_EQ(contents_->Item(kItemCount - 2)->GetDef(), bar);
  EXPECT_EQ(contents_->Item(kItemCount - 1)->GetDef(), text);
  EXPECT_EQ(page_->getItemAt(kItemCount - 2), bar);
  EXPECT_EQ(page_->getItemAt(kItemCount - 1), text);
  EXPECT_EQ(contents_->Item(0)->GetDef()->itemKind(), PIK_LED);
}

TEST_F(PageContentsTest, CopyWithNothingSelectedEmptiesTheBuffer) {
  // The buffer is filled first, so that the later empty copy is seen to clear it and not merely to
  // leave it empty.
  contents_->Select(kLed);
  contents_->CopySelected();
  EXPECT_TRUE(g_itemPasteBuffer->HasContents());
  contents_->ClearSelection();
  contents_->CopySelected();
  EXPECT_FALSE(g_itemPasteBuffer->HasContents());
  EXPECT_FALSE(contents_->Paste());
  EXPECT_EQ(page_->itemCount(), kItemCount);
}

TEST_F(PageContentsTest, PasteTwiceGivesTwoIndependentCopiesOnTopAndSelected) {
  contents_->Select(kText0);
  contents_->Select(kLink);
  contents_->CopySelected();
  ASSERT_TRUE(contents_->Paste());
  ASSERT_TRUE(contents_->Paste());
  // Two items pasted twice make 9 + 4 = 13. The first paste takes indexes 9 and 10, the second 11
  // and 12.
  ASSERT_EQ(page_->itemCount(), kItemCount + 4);
  ASSERT_EQ(contents_->Count(), kItemCount + 4);
  // Only the second paste is selected, on top.
  EXPECT_EQ(contents_->GetSelection(), (std::vector<int32_t>{kItemCount + 2, kItemCount + 3}));
  auto* first = static_cast<TextItemDef*>(page_->getItemAt(kItemCount));
  auto* second = static_cast<TextItemDef*>(page_->getItemAt(kItemCount + 2));
  EXPECT_EQ(first->x, 62000);
  EXPECT_EQ(second->y, 6000);
  EXPECT_EQ(second->page, page_);
  // Written straight into the first copy's text: if the copies shared storage with each other or
  // with the source, the next two checks would see it.
  std::strcpy(first->text, "changed");
  EXPECT_STREQ(second->text, "Boiler house");
  EXPECT_STREQ(static_cast<TextItemDef*>(page_->getItemAt(kText0))->text, "Boiler house");
  EXPECT_EQ(page_->getItemAt(kItemCount + 3)->itemKind(), PIK_LINK);
}

TEST_F(PageContentsTest, CutThenPasteRestoresPositionsOnTop) {
  contents_->Select(kNumeric);
  contents_->Select(kTrend);
  ASSERT_TRUE(contents_->CutSelected());
  EXPECT_EQ(page_->itemCount(), kItemCount - 2);
  EXPECT_EQ(contents_->Count(), kItemCount - 2);
  EXPECT_FALSE(mainForm_.blockCommands.back());
  ASSERT_TRUE(contents_->Paste());
  EXPECT_TRUE(mainForm_.blockCommands.back());
  // The cut leaves seven items, so the pasted pair lands at 7 and 8, in the order they had on the
  // page.
  PageItemDef* numeric = page_->getItemAt(kItemCount - 2);
  PageItemDef* trend = page_->getItemAt(kItemCount - 1);
  EXPECT_EQ(numeric->itemKind(), PIK_NUMERIC);
  EXPECT_EQ(numeric->x, 30000);
  EXPECT_EQ(numeric->y, 30000);
  EXPECT_EQ(trend->itemKind(), PIK_GRAPH);
  EXPECT_EQ(trend->width, 60000);
  EXPECT_EQ(contents_->GetSelection(), (std::vector<int32_t>{kItemCount - 2, kItemCount - 1}));
}

TEST_F(PageContentsTest, DeleteWithNothingSelectedAnswersFalse) {
  EXPECT_FALSE(contents_->DeleteSelected());
  EXPECT_EQ(page_->itemCount(), kItemCount);
  contents_->Select(kPicture);
  EXPECT_TRUE(contents_->DeleteSelected());
  EXPECT_EQ(page_->itemCount(), kItemCount - 1);
  // The link moves down from index 7 into the gap at 6.
  EXPECT_EQ(page_->getItemAt(kPicture)->itemKind(), PIK_LINK);
}

TEST_F(PageContentsTest, PasteOntoAnotherPageAfterTheSourceWent) {
  contents_->Select(kBar);
  contents_->CopySelected();
  // The contents refer to the page, so they go before it is removed. The paste below then works
  // only if the buffer holds its own copy of the item.
  contents_.reset();
  theProject->removePage(theProject->findPage("Main"));
  PageDef* other = theProject->getPage(theProject->findPage("Boiler"));
  ASSERT_NE(other, nullptr);
  std::unique_ptr<PageContents> there(newPageContents(other, tools_.get()));
  ASSERT_TRUE(there->Paste());
  ASSERT_EQ(other->itemCount(), 1);
  EXPECT_EQ(other->getItemAt(0)->page, other);
  EXPECT_EQ(other->getItemAt(0)->x, 6000);
}

}  // namespace
}  // namespace pageedit
