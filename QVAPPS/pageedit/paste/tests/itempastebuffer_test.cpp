/*
 * Checks what the clipboard for page items holds after a Put. The fixture makes the global buffer
 * before each test and drops it afterwards, so nothing carries over. Items come from pages built
 * on the spot, and the checks look at what Get and HasContents report, in one test even after the
 * source items were changed and their page deleted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"

namespace {

// Lets a PageDef be built without a project: changes are ignored and no block is ever found.
class NoOwner final : public PageDefParent {
 public:
  void changed() override {}
  FncBlkDef* blockOfCord(DefCord) override { return nullptr; }
};

class ItemPasteBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { makeItemPasteBuffer(); }
  void TearDown() override { g_itemPasteBuffer = CountedPtr<ItemPasteBuffer>(); }
};

TEST_F(ItemPasteBufferTest, StartsEmpty) {
  ASSERT_TRUE(g_itemPasteBuffer.isSet());
  EXPECT_FALSE(g_itemPasteBuffer->HasContents());
  EXPECT_TRUE(g_itemPasteBuffer->Get().empty());
}

TEST_F(ItemPasteBufferTest, HoldsIndependentCopiesThatOutliveTheirPage) {
  NoOwner owner;
  auto page = std::make_unique<PageDef>(&owner, "Main");
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page.get(), 10, 20, 0, 0, 1, "hello")));
  auto* graph = new GraphItemDef(page.get(), 30, 40, 60000, 30000);
  graph->cords.push_back(DefCord::forController("Ctrl"));
  page->addItem(CountedPtr<PageItemDef>(graph));
  page->addItem(CountedPtr<PageItemDef>(new ImageItemDef(page.get(), 0, 0, 5, 5, "pic")));
  g_itemPasteBuffer->Put({page->getItemAt(0), page->getItemAt(1), page->getItemAt(2)});

  // Pictures have no copy: two of three are held, in order.
  std::vector<PageItemDef*> held = g_itemPasteBuffer->Get();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_NE(held[0], page->getItemAt(0));
  // Both originals are altered after the Put, so a copy sharing the text or the cords would show
  // the change.
  std::strcpy(static_cast<TextItemDef*>(page->getItemAt(0))->text, "changed");
  graph->cords.clear();
  page.reset();  // the source page goes; the copies stay whole
  EXPECT_STREQ(static_cast<TextItemDef*>(held[0])->text, "hello");
  EXPECT_EQ(held[0]->x, 10);
  EXPECT_EQ(held[0]->itemKind(), PIK_TEXT + 1);
  EXPECT_EQ(held[0]->page, nullptr);
  ASSERT_EQ(held[1]->itemKind(), PIK_GRAPH);
  EXPECT_EQ(static_cast<GraphItemDef*>(held[1])->cords.size(), 1u);
  EXPECT_EQ(held[1]->width, 60000);
}

// One item goes in first, so the empty Put has something to clear.
TEST_F(ItemPasteBufferTest, AnEmptyPutEmptiesTheBuffer) {
  NoOwner owner;
  PageDef page(&owner, "Main");
  page.addItem(CountedPtr<PageItemDef>(new LinkItemDef(&page, 1, 2, 0, 0, "go", "Other")));
  g_itemPasteBuffer->Put({page.getItemAt(0)});
  EXPECT_TRUE(g_itemPasteBuffer->HasContents());
  g_itemPasteBuffer->Put({});
  EXPECT_FALSE(g_itemPasteBuffer->HasContents());
}

}  // namespace
