/*
 * Checks display pages and their items: change notices to the owner, saving and loading, copying,
 * and keeping cords right when a node is renamed. Most tests build a page in memory, often with
 * fillPage, and find its items by index, so a change to the order in fillPage breaks them. Records
 * that the page's own writer would not produce, with unknown kinds or wrong counts, are put
 * together by pageRecord and putItemRecords. RecordingPageOwner stands in for the owner and counts
 * the notices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/tests/ctrl_helpers.h"
#include "qvtoolslib/timeutil.h"

namespace {

// A block's cord as a device on comm1 of Ctrl at an address gives it.
DefCord blockCord(const char* block, int32_t address, const char* commName = "comm1") {
  // The level says how deep a cord reaches. In these tests 4 is a block, 3 a device and 2 a comm.
  DefCord c = DefCord::forController("Ctrl");
  c.level = 4;
  std::strcpy(c.commName, commName);
  c.deviceAddress = address;
  std::strcpy(c.blockName, block);
  c.blockIndex = 2;
  return c;
}

DefCord deviceCord(int32_t address, const char* commName = "comm1") {
  // Starts from a block cord so that the controller and comm names are the same as in blockCord,
  // then takes the block part out again.
  DefCord c = blockCord("", address, commName);
  c.level = 3;
  c.blockName[0] = '\0';
  c.blockIndex = -1;
  return c;
}

// Gives null both for an item of another kind and for an index outside the page. The page keeps
// ownership of the item.
template <class T>
T* itemAs(PageDef& page, int32_t i) {
  return dynamic_cast<T*>(page.getItemAt(i));
}

// A page with one item of every kind that the system makes.
void fillPage(PageDef& page) {
  // The tests rely on this order: bar graph 0, LED 1, texts 2 to 4, link 5, numeric 6, graph 7.
  // The point items are made without a block, so their cords are set by hand.
  auto bar = CountedPtr<PageItemDef>(new BarGraphItemDef(&page, 1, 2, 3, 4, nullptr, 1));
  static_cast<PointItemDef*>(bar.get())->cord = blockCord("AI1", 5);
  page.addItem(bar);
  auto led = CountedPtr<PageItemDef>(new LEDItemDef(&page, 5, 6, 0, 0, nullptr, 0));
  static_cast<PointItemDef*>(led.get())->cord = blockCord("DI1", 5);
  page.addItem(led);
  // The style is part of the item kind: styles 0, 1 and 2 give kinds 4, 5 and 6.
  for (int32_t style = 0; style < 3; ++style)
    page.addItem(CountedPtr<PageItemDef>(new TextItemDef(&page, 10 * style, 7, 0, 0, style, "Hello")));
  page.addItem(CountedPtr<PageItemDef>(new LinkItemDef(&page, 8, 9, 0, 0, "Go", "Other")));
  auto num = CountedPtr<PageItemDef>(new NumericItemDef(&page, -1, -2, 0, 0, nullptr, 1));
  static_cast<PointItemDef*>(num.get())->cord = blockCord("AV7", 6);
  page.addItem(num);
  auto graph = new GraphItemDef(&page, 0, 0, 60000, 30000);
  graph->cords = {blockCord("AI1", 5), blockCord("AV7", 6)};
  // A fixed reference time with live off keeps the saved bytes the same from run to run. The span
  // of 3600 is read back as level 10 in the round trip.
  graph->timeWindow.Set(0, 0x01D0000000000000ULL, 3600);
  page.addItem(CountedPtr<PageItemDef>(graph));
}

std::vector<int32_t> kinds(PageDef& page) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < page.itemCount(); ++i) out.push_back(page.getItemAt(i)->itemKind());
  return out;
}

// The page is built inside the callback, while the reader is valid, and handed out through the
// counted pointer. The owner may be null.
CountedPtr<PageDef> readPage(PageDefParent* owner, const std::vector<uint8_t>& bytes) {
  CountedPtr<PageDef> out;
  readRecord(bytes, [&](pStreamR& r) { out.reset(new PageDef(owner, r)); });
  return out;
}

// Writes an item as the page stores it: the kind, a base record with the numbers 1 to 4, and the
// kind's own record. The own tag and body are free, so kinds that no reader knows can be written
// too.
void putItemRecords(pStreamW& w, int32_t kind, int32_t ownTag, const std::vector<uint8_t>& ownBody) {
  w.PutInt(kind);
  std::vector<uint8_t> base;
  for (int32_t v : {1, 2, 3, 4}) appendLE32(base, v);
  putRawChild(w, kPageItemTag, 102, base);
  putRawChild(w, ownTag, 102, ownBody);
}

// The text field always takes 256 bytes, so the text must be shorter than that to keep a closing
// NUL.
std::vector<uint8_t> textBody(int32_t style, const char* text) {
  std::vector<uint8_t> b;
  appendLE32(b, style);
  std::vector<uint8_t> t(256, 0);
  std::memcpy(t.data(), text, std::strlen(text));
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

// A page record written by hand: its items, then the background.
std::vector<uint8_t> pageRecord(uint32_t count, const std::function<void(pStreamW&)>& items) {
  // The count is written as given and is not compared with what the items callback writes, which
  // lets a test claim more items than it stores. The background comes after the items, so it reads
  // back correctly only if the reader ends up in the right place behind them.
  return recordBytes([&](pStreamW& top) {
    pStreamWChild w(top, kPageRecordTag, kPageRecordVersion);
    w.PutDouble(1.5);
    std::vector<char> name(256, 0);
    std::strcpy(name.data(), "Hand");
    w.Write(name.data(), 256);
    w.PutUInt(count);
    items(w);
    std::vector<char> bg(256, 0);
    std::strcpy(bg.data(), "Backdrop");
    w.Write(bg.data(), 256);
  });
}

}  // namespace

TEST(PageDef, NewPage) {
  RecordingPageOwner owner;
  PageDef page(&owner, "Main");
  // Making a page already counts as one change, so the counts in the tests below start at 1.
  EXPECT_EQ(owner.changes, 1);
  EXPECT_STREQ(page.getName(), "Main");
  // A new page takes its own name as its background too.
  EXPECT_STREQ(page.getBackground(), "Main");
  EXPECT_EQ(page.getScale(), 0.75);
  EXPECT_EQ(page.itemCount(), 0);
  EXPECT_STREQ(page.getErrorText(), "");
  EXPECT_EQ(page.getItemAt(-1), nullptr);
  EXPECT_EQ(page.getItemAt(0), nullptr);
  PageDef unnamed(nullptr, nullptr);
  EXPECT_STREQ(unnamed.getName(), "");
}

TEST(PageDef, WhatTellsTheOwner) {
  RecordingPageOwner owner;
  PageDef page(&owner, "Main");
  page.setScale(2.0);
  page.setBackground("bg");
  // Neither the scale nor the background tells the owner, so the count still stands at 1 from the
  // constructor.
  EXPECT_EQ(owner.changes, 1);
  page.setName("Renamed");
  EXPECT_EQ(owner.changes, 2);
  page.addItem(CountedPtr<PageItemDef>(new TextItemDef(&page, 0, 0, 0, 0, 0, "t")));
  EXPECT_EQ(owner.changes, 3);
  page.removeItemAt(0);
  // The page is empty by now, so this second removal has nothing to remove and is ignored. The
  // first one does not tell the owner either.
  page.removeItemAt(0);
  EXPECT_EQ(owner.changes, 3);
  EXPECT_EQ(page.itemCount(), 0);
  page.setBackground(nullptr);
  EXPECT_STREQ(page.getBackground(), "");
  std::string longName(300, 'p');
  page.setName(longName.c_str());
  EXPECT_EQ(std::strlen(page.getName()), 255u);
}

TEST(PageDef, MoveItemToEndKeepsTheOthersInOrder) {
  RecordingPageOwner owner;
  PageDef page(&owner, "Main");
  for (const char* t : {"a", "b", "c"}) page.addItem(CountedPtr<PageItemDef>(new TextItemDef(&page, 0, 0, 0, 0, 0, t)));
  // Kept to compare by address after the move, which turns a, b, c into b, c, a.
  PageItemDef* first = page.getItemAt(0);
  page.moveItemToEnd(0);
  page.moveItemToEnd(3);   // outside: ignored
  page.moveItemToEnd(-1);  // outside: ignored
  ASSERT_EQ(page.itemCount(), 3);
  EXPECT_STREQ(itemAs<TextItemDef>(page, 0)->text, "b");
  EXPECT_STREQ(itemAs<TextItemDef>(page, 1)->text, "c");
  EXPECT_EQ(page.getItemAt(2), first);  // the same item, not a copy
}

TEST(PageDef, EveryItemKindRoundTrips) {
  RecordingPageOwner owner;
  PageDef page(&owner, "Main");
  page.setBackground("Back");
  page.setScale(1.25);
  fillPage(page);
  EXPECT_EQ(kinds(page), (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8, 9}));
  auto bytes = savedBytes(page);
  // Fixed offsets catch a change of the stored form that the writer and the reader make together,
  // which a round trip alone would not show.
  EXPECT_EQ(le32(bytes, 12), 6500);
  EXPECT_EQ(le32(bytes, 16), 100);

  const int32_t before = owner.changes;
  auto back = readPage(&owner, bytes);
  // Loading does not tell the owner, unlike making a new page or duplicating one.
  EXPECT_EQ(owner.changes, before);
  // Saving the loaded page again covers the fields that are not checked one by one below.
  EXPECT_EQ(savedBytes(*back), bytes);
  EXPECT_EQ(kinds(*back), kinds(page));
  EXPECT_EQ(back->getScale(), 1.25);
  EXPECT_STREQ(back->getBackground(), "Back");
  // Each loaded item must point to the page that was read, not to the one that was saved.
  for (int32_t i = 0; i < back->itemCount(); ++i) EXPECT_EQ(back->getItemAt(i)->page, back.get());
  auto* bar = itemAs<BarGraphItemDef>(*back, 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->x, 1);
  EXPECT_EQ(bar->height, 4);
  EXPECT_EQ(bar->readOnly, 1);
  EXPECT_STREQ(bar->cord.blockName, "AI1");
  auto* text = itemAs<TextItemDef>(*back, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->style, 2);
  EXPECT_EQ(text->itemKind(), 6);
  EXPECT_STREQ(text->text, "Hello");
  auto* link = itemAs<LinkItemDef>(*back, 5);
  EXPECT_STREQ(link->label, "Go");
  EXPECT_STREQ(link->targetPage, "Other");
  auto* graph = itemAs<GraphItemDef>(*back, 7);
  ASSERT_EQ(graph->cords.size(), 2u);
  EXPECT_STREQ(graph->cords[1].blockName, "AV7");
  EXPECT_EQ(graph->timeWindow.live, 0);
  EXPECT_EQ(graph->timeWindow.level, 10);
  EXPECT_EQ(graph->timeWindow.reference.value(), 0x01D0000000000000ULL);
}

TEST(PageDef, UnknownItemKindsArePassedOver) {
  std::vector<uint8_t> image(256, 0);
  std::memcpy(image.data(), "logo", 4);
  // The count of 4 includes the two items that will be passed over. Their records must still be
  // consumed, or "after" and the background would be read from the wrong place.
  auto bytes = pageRecord(4, [&](pStreamW& w) {
    putItemRecords(w, 4, kTextItemTag, textBody(0, "before"));
    putItemRecords(w, 3, kImageItemTag, image);  // pictures have no reader
    putItemRecords(w, 77, 6077, {1, 2, 3});
    putItemRecords(w, 5, kTextItemTag, textBody(1, "after"));
  });
  auto page = readPage(nullptr, bytes);
  ASSERT_EQ(page->itemCount(), 2);
  EXPECT_STREQ(itemAs<TextItemDef>(*page, 0)->text, "before");
  EXPECT_STREQ(itemAs<TextItemDef>(*page, 1)->text, "after");
  EXPECT_EQ(page->getItemAt(1)->itemKind(), 5);
  EXPECT_STREQ(page->getBackground(), "Backdrop");
  EXPECT_STREQ(page->getName(), "Hand");
  EXPECT_EQ(page->getScale(), 1.5);
}

TEST(PageDef, ItemCountBeyondTheStoredItemsStops) {
  // Reading ends at the first item that is not there, whatever the count says, and the background
  // behind the items is still found. The last value would be -1 as a signed number.
  for (uint32_t count : {2u, 100000u, 0xFFFFFFFFu}) {
    auto bytes = pageRecord(count, [&](pStreamW& w) {
      putItemRecords(w, 6, kTextItemTag, textBody(2, "only"));
    });
    auto page = readPage(nullptr, bytes);
    EXPECT_EQ(page->itemCount(), 1);
    EXPECT_STREQ(page->getBackground(), "Backdrop");
  }
  // A text record whose style disagrees with the page's kind takes the kind.
  auto odd = pageRecord(1, [&](pStreamW& w) { putItemRecords(w, 5, kTextItemTag, textBody(9, "odd")); });
  // Style 9 on its own would make kind 13. The page's kind 5 wins, which is style 1.
  EXPECT_EQ(readPage(nullptr, odd)->getItemAt(0)->itemKind(), 5);
  // Cut anywhere, a page loads without reading past its bytes.
  PageDef full(nullptr, "Main");
  fillPage(full);
  auto all = savedBytes(full);
  // Steps of 53 bytes make the cuts fall at varied places inside fields and records. Only the
  // upper limit of 8 items is checked, since the number that survives depends on the cut.
  for (size_t cut = 12; cut < all.size(); cut += 53) {
    std::vector<uint8_t> part(all.begin(), all.begin() + static_cast<long>(cut));
    auto page = readPage(nullptr, part);
    EXPECT_LE(page->itemCount(), 8);
  }
}

TEST(PageDef, DuplicateHasItsOwnItems) {
  RecordingPageOwner owner;
  PageDef page(&owner, "Main");
  page.setBackground("bg");
  fillPage(page);
  // The picture goes in last, so the indexes of the other eight items are the same in the copy.
  page.addItem(CountedPtr<PageItemDef>(new ImageItemDef(&page, 0, 0, 0, 0, "pic")));
  const int32_t before = owner.changes;
  PageDef copy(&owner, page);
  // Duplicating counts as one change, not one for each item copied.
  EXPECT_EQ(owner.changes, before + 1);
  EXPECT_STREQ(copy.getName(), "Main");
  EXPECT_STREQ(copy.getBackground(), "bg");
  EXPECT_EQ(copy.itemCount(), 8);  // the picture is not copied
  for (int32_t i = 0; i < copy.itemCount(); ++i) {
    EXPECT_NE(copy.getItemAt(i), page.getItemAt(i));
    EXPECT_EQ(copy.getItemAt(i)->page, &copy);
  }
  // Changes to the copy's cords and text must not show in the original, which proves that the
  // contents are copied and not shared.
  itemAs<GraphItemDef>(copy, 7)->cords.clear();
  itemAs<TextItemDef>(copy, 2)->text[0] = 'J';
  EXPECT_EQ(itemAs<GraphItemDef>(page, 7)->cords.size(), 2u);
  EXPECT_STREQ(itemAs<TextItemDef>(page, 2)->text, "Hello");
  EXPECT_EQ(page.indexOfItem(page.getItemAt(3)), 3);
  // Items are found by identity, so an equal item of another page gives -1.
  EXPECT_EQ(page.indexOfItem(copy.getItemAt(3)), -1);
}

TEST(PageItemDef, KindsAndNames) {
  struct Case {
    int32_t kind;
    const char* name;
  } cases[] = {{1, "BARGRAPH"}, {2, "LED"}, {3, "IMAGE"}, {4, "TEXT"}, {6, "TEXT"},
               {7, "LINK"}, {8, "NUMERIC"}, {9, "GRAPH"}, {0, ""}, {10, ""}};
  for (const Case& c : cases) EXPECT_STREQ(pageItemKindName(c.kind), c.name);
  ImageItemDef image(nullptr, 0, 0, 0, 0, "pic");
  EXPECT_EQ(image.itemKind(), 3);
  // A picture has no copy, and the caller gets null for it just as for a null item. This is why a
  // duplicated page lacks its pictures.
  EXPECT_EQ(copyPageItemDef(&image), nullptr);
  EXPECT_EQ(copyPageItemDef(nullptr), nullptr);
  TextItemDef odd(nullptr, 0, 0, 0, 0, 7, "x");  // kind 11: nothing copies it
  EXPECT_EQ(copyPageItemDef(&odd), nullptr);
}

TEST(PageItemDef, NewGraphWindowAndOldGraphRecords) {
  // Taken before the graph is made, as a lower limit for the reference time that a new graph gets
  // from the clock.
  const uint64_t before = getUtcFileTime();
  GraphItemDef g(nullptr, 0, 0, 60000, 30000);
  EXPECT_EQ(g.timeWindow.live, 1);
  EXPECT_EQ(g.timeWindow.level, 7);
  EXPECT_GE(g.timeWindow.reference.value(), before);
  EXPECT_TRUE(g.cords.empty());

  for (int32_t version : {100, 101, 102}) {
    std::vector<uint8_t> own;
    appendLE32(own, 0);
    // The four numbers are the live flag, the low and the high half of the reference time, and the
    // level. So 77 followed by 0 reads back as 77.
    std::vector<uint8_t> window;
    appendLE32(window, 0);
    appendLE32(window, 77);
    appendLE32(window, 0);
    appendLE32(window, 3);
    auto bytes = pageRecord(1, [&](pStreamW& w) {
      w.PutInt(9);
      putRawChild(w, kPageItemTag, 102, std::vector<uint8_t>(16, 0));
      pStreamWChild graph(w, kGraphItemTag, version);
      graph.PutInt(0);
      // Version 100 has no window record, so the graph must keep the window of a new one: live, at
      // level 7.
      if (version >= 101) putRawChild(graph, 7000, 100, window);
    });
    auto page = readPage(nullptr, bytes);
    ASSERT_EQ(page->itemCount(), 1);
    auto* graph = itemAs<GraphItemDef>(*page, 0);
    if (version == 100) {
      EXPECT_EQ(graph->timeWindow.live, 1);
      EXPECT_EQ(graph->timeWindow.level, 7);
    } else {
      EXPECT_EQ(graph->timeWindow.live, 0);
      EXPECT_EQ(graph->timeWindow.reference.value(), 77u);
      EXPECT_EQ(graph->timeWindow.level, 3);
    }
  }
}

TEST(PageItemDef, RenameCord) {
  NumericItemDef point(nullptr, 0, 0, 0, 0, nullptr, 0);
  point.cord = deviceCord(5);
  DefCord newDevice = deviceCord(6);
  point.renameCord(deviceCord(5), newDevice);  // level 3: the item keeps its cord
  EXPECT_EQ(point.cord.deviceAddress, 5);
  point.cord = blockCord("AI1", 5);
  point.renameCord(blockCord("AI1", 5), blockCord("Temp", 5));
  EXPECT_STREQ(point.cord.blockName, "Temp");
  // The old cord does not match this item, so the name stays as it is.
  point.renameCord(blockCord("Other", 5), blockCord("X", 5));
  EXPECT_STREQ(point.cord.blockName, "Temp");

  GraphItemDef graph(nullptr, 0, 0, 0, 0);
  // The same cord stands at 0 and 2 to show that each match is renamed, not just the first.
  graph.cords = {blockCord("AI1", 5), blockCord("AV1", 5), blockCord("AI1", 5), deviceCord(5)};
  graph.renameCord(blockCord("AI1", 5), blockCord("Temp", 5));
  EXPECT_STREQ(graph.cords[0].blockName, "Temp");
  EXPECT_STREQ(graph.cords[1].blockName, "AV1");
  EXPECT_STREQ(graph.cords[2].blockName, "Temp");
  graph.renameCord(deviceCord(5), deviceCord(8));  // any level for graphs
  EXPECT_EQ(graph.cords[3].deviceAddress, 8);

  // A text has no cord, so a rename passes it by.
  TextItemDef text(nullptr, 0, 0, 0, 0, 0, "t");
  text.renameCord(blockCord("AI1", 5), blockCord("X", 5));
  EXPECT_STREQ(text.text, "t");
}

TEST(PageItemDef, ItemsBelowARenamedNodeFollowIt) {
  RecordingPageOwner owner;
  PageDef page(&owner, "Main");
  fillPage(page);
  // The device at 5 moves to address 9: its blocks on the page follow.
  page.renameCord(deviceCord(5), deviceCord(9));
  // Only the address changes. The block name and the level stay, because the rename replaces just
  // the part of the cord that names the device. Item 6 is on device 6 and is left alone.
  EXPECT_EQ(itemAs<PointItemDef>(page, 0)->cord.deviceAddress, 9);
  EXPECT_STREQ(itemAs<PointItemDef>(page, 0)->cord.blockName, "AI1");
  EXPECT_EQ(itemAs<PointItemDef>(page, 0)->cord.level, 4);
  EXPECT_EQ(itemAs<PointItemDef>(page, 6)->cord.deviceAddress, 6);
  auto* graph = itemAs<GraphItemDef>(page, 7);
  EXPECT_EQ(graph->cords[0].deviceAddress, 9);
  EXPECT_STREQ(graph->cords[0].blockName, "AI1");
  EXPECT_EQ(graph->cords[1].deviceAddress, 6);

  // A renamed comm carries every point below it.
  DefCord fromComm = deviceCord(0);
  // Level 2 makes this the cord of the comm itself. The address left over from deviceCord does not
  // limit the match: items on devices 9 and 6 both follow.
  fromComm.level = 2;
  DefCord toComm = fromComm;
  std::strcpy(toComm.commName, "line");
  page.renameCord(fromComm, toComm);
  EXPECT_STREQ(itemAs<PointItemDef>(page, 1)->cord.commName, "line");
  EXPECT_STREQ(itemAs<PointItemDef>(page, 6)->cord.commName, "line");
  EXPECT_STREQ(graph->cords[1].commName, "line");
  EXPECT_STREQ(graph->cords[1].blockName, "AV7");

  // And a renamed controller.
  page.renameCord(DefCord::forController("Ctrl"), DefCord::forController("Plant"));
  EXPECT_STREQ(itemAs<PointItemDef>(page, 0)->cord.controllerName, "Plant");
  // The comm name from the rename before is kept, so renames at different levels add up.
  EXPECT_STREQ(itemAs<PointItemDef>(page, 0)->cord.commName, "line");
}

TEST(PageItemDef, SetCordCopyAndBlockLookup) {
  RecordingPageOwner owner;
  PageDef page(&owner, "Main");
  CountedPtr<FncBlkDef> block(newBlockDef(BT_AV, "AV3", 0));
  // Puts the block where the owner can find it by name. The map holds a plain pointer, so block
  // has to outlive its use here.
  owner.blocks["AV3"] = block.get();
  // An item made with a block takes its cord from that block. The page owns the item after
  // addItem, and the plain pointer stays usable as long as the page holds it.
  auto* item = new NumericItemDef(&page, 1, 2, 3, 4, block.get(), 1);
  page.addItem(CountedPtr<PageItemDef>(item));
  EXPECT_EQ(item->cord.level, 4);
  EXPECT_STREQ(item->cord.blockName, "AV3");
  EXPECT_EQ(blockOfPointItem(item), block.get());

  CountedPtr<PageItemDef> copy(copyPageItemDef(item));
  auto* numeric = dynamic_cast<NumericItemDef*>(copy.get());
  ASSERT_NE(numeric, nullptr);
  EXPECT_STREQ(numeric->cord.blockName, "AV3");
  EXPECT_EQ(numeric->readOnly, 1);
  // The copy refers to the same page but is not added to it, and its owner here is the counted
  // pointer.
  EXPECT_EQ(numeric->page, &page);
  numeric->readOnly = 0;
  numeric->cord.deviceAddress = 99;
  EXPECT_EQ(item->readOnly, 1);
  EXPECT_NE(item->cord.deviceAddress, 99);

  const int32_t before = owner.changes;
  item->setCord(nullptr);
  // A null block clears the cord to level 0. It still counts as one change, and the item no longer
  // leads to a block.
  EXPECT_EQ(item->cord.level, 0);
  EXPECT_EQ(owner.changes, before + 1);
  EXPECT_EQ(blockOfPointItem(item), nullptr);
  item->setCord(block.get());
  EXPECT_STREQ(item->cord.blockName, "AV3");
  EXPECT_EQ(blockOfPointItem(nullptr), nullptr);
}
