// The viewer definition's records against bytes spelt out from the record
// descriptions: what the builders keep and leave out, and reading back.
#include <gtest/gtest.h>

#include "vviewer_helpers.h"

namespace {

// Reads theProject afresh on each call, so it has a meaning only once a project has been built;
// the cases call it after SetUp.
const char* defaultController() { return theProject->getDefaultController()->getName(); }

// Each case starts from the same plant: Temp and Flow on the default controller, Lamp on a second
// one, and a single page. Items go onto that page first and the definition is built afterwards,
// because it is taken from the project as it stands at that moment.
class ViewerRecords : public ::testing::Test {
 protected:
  // The project comes first, since devices, blocks and the page are all looked up in it. A failed
  // ASSERT_NE returns from SetUp before a null device is used.
  void SetUp() override {
    buildPlantProject();
    room = deviceAt(defaultController(), plant::kSerialComm, 3);
    ASSERT_NE(room, nullptr);
    // tempPoint spells out these same values again by hand, so a change here needs the same change
    // there.
    temp = addBlock(room, "Temp", "degC", 2, -10.0f, 40.0f, "Room temperature");
    flow = addBlock(room, "Flow", "l/s", 1, 0.0f, 5.5f, "");
    office = deviceAt(plant::kNode, plant::kNodeComm, 4);
    ASSERT_NE(office, nullptr);
    lamp = addBlock(office, "Lamp", "", 0, 0.0f, 1.0f, "Desk lamp");
    page = theProject->getPage(theProject->findPage(plant::kPage1));
    // The second page is not part of these cases.
    theProject->removePage(theProject->findPage(plant::kPage2));
  }

  // The first page record of the written definition.
  Bytes writtenPage() {
    // Built anew on each call, so the bytes show the items the page holds now.
    vViewerDefImpl def(*theProject);
    Bytes all = writtenDef(def);
    // 8000 header (12), header value (8), page count (4), then the page.
    const uint32_t n = uint32_t(all[32]) | uint32_t(all[33]) << 8 | uint32_t(all[34]) << 16 | uint32_t(all[35]) << 24;
    // The page's header starts at byte 24 with tag and version, so its body length n sits in bytes
    // 32 to 35, low byte first. n leaves out the page's own 12 header bytes, which are added back
    // here: with n = 50 the slice is bytes 24 to 85.
    return Bytes(all.begin() + 24, all.begin() + 24 + 12 + n);
  }

  // The expected point of temp, with the device address as text. The flag is a parameter because
  // it varies with the item: a bar or number made with 0 writes 0, while a graph writes its points
  // with 1.
  PointBytes tempPoint(uint8_t readOnly) {
    return {defaultController(), plant::kSerialComm, "3", "Temp", "degC", 2, -10.0f, 40.0f, readOnly, "Room temperature"};
  }

  DeviceDef* room = nullptr;
  DeviceDef* office = nullptr;
  FncBlkDef* temp = nullptr;
  // Two cases delete this block by its name, after an item has been made from it; the pointer must
  // not be followed after that.
  FncBlkDef* flow = nullptr;
  FncBlkDef* lamp = nullptr;
  PageDef* page = nullptr;
};

TEST_F(ViewerRecords, APictureIsLeftOutAndABarCarriesItsPoint) {
  // The picture is added first, so the bar has index 1 on the page but index 0 in the definition.
  page->addItem(CountedPtr<PageItemDef>(new ImageItemDef(page, 1, 2, 30, 40, "logo.bmp")));
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 5, 7, 20, 60, temp, 0)));
  // Positions are written in thousandths and sizes as they are: 5 and 7 become 5000 and 7000,
  // while 20 by 60 stays.
  const Bytes expected = page8001(plant::kPage1, plant::kPage1, page->getScale(),
                                  {item8002(common8002(5000, 7000, 20, 60, 1), rec(8007, 100, point8005(tempPoint(0))))});
  EXPECT_EQ(writtenPage(), expected);

  vViewerDefImpl def(*theProject);
  ASSERT_EQ(def.PageAt(0)->ItemCount(), 1);
  EXPECT_EQ(def.PageAt(0)->ItemAt(0)->kind, 1);
  // An index at the count, below zero or past the last page gives null, so a caller can probe
  // without checking the range first.
  EXPECT_EQ(def.PageAt(0)->ItemAt(1), nullptr);
  EXPECT_EQ(def.PageAt(0)->ItemAt(-1), nullptr);
  EXPECT_EQ(def.PageAt(1), nullptr);
}

// The block exists when the bar is made and is gone when the definition is built. The bar is kept,
// with a point made wholly of defaults: empty names, one decimal, 0 to 100. Even the bar's own
// flag of 0 gives way to the default 1.
TEST_F(ViewerRecords, ABarWhoseBlockWasDeletedWritesTheDefaultPoint) {
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 0, 0, 10, 10, flow, 0)));
  room->removeBlock(room->findBlock("Flow"));
  const Bytes expected = page8001(plant::kPage1, plant::kPage1, page->getScale(),
                                  {item8002(common8002(0, 0, 10, 10, 1), rec(8007, 100, point8005(PointBytes{})))});
  EXPECT_EQ(writtenPage(), expected);
}

// One item at a time is put on the page and the whole page record compared. The fifth number of
// common8002 is the kind, and the record behind it has a tag of its own: kind 2 goes with 8009, 8
// with 8008, 6 with 8004 and 7 with 8006.
TEST_F(ViewerRecords, EachItemKindWritesItsRecord) {
  struct Case {
    const char* name;
    // A plain pointer until the loop hands it to a CountedPtr, so each item must be added exactly
    // once.
    PageItemDef* item;
    Bytes expected;
  };
  PointBytes lampPoint{plant::kNode, plant::kNodeComm, "4", "Lamp", "", 0, 0.0f, 1.0f, 1, "Desk lamp"};
  Bytes text2;
  text(text2, "Boiler room");
  // The style follows the text inside the 8004 record, and it also shows in the kind: style 2
  // gives 4 + 2 = 6.
  i32(text2, 2);
  Bytes link;
  text(link, "Go");
  text(link, "Boiler");
  Case cases[] = {
      {"led", new LEDItemDef(page, 1, 1, 8, 8, lamp, 1),
       item8002(common8002(1000, 1000, 8, 8, 2), rec(8009, 100, point8005(lampPoint)))},
      {"numeric", new NumericItemDef(page, 2, 3, 40, 12, temp, 0),
       item8002(common8002(2000, 3000, 40, 12, 8), rec(8008, 100, point8005(tempPoint(0))))},
      {"text style 2", new TextItemDef(page, 4, 4, 50, 10, 2, "Boiler room"),
       item8002(common8002(4000, 4000, 50, 10, 6), rec(8004, 100, text2))},
      {"link", new LinkItemDef(page, 0, 9, 30, 10, "Go", "Boiler"),
       item8002(common8002(0, 9000, 30, 10, 7), rec(8006, 100, link))},
  };
  // The page is emptied at the start of each round, so the expected page holds one item and a
  // failure points at the case named in the trace.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (page->itemCount() > 0) page->removeItemAt(0);
    page->addItem(CountedPtr<PageItemDef>(c.item));
    EXPECT_EQ(writtenPage(), page8001(plant::kPage1, plant::kPage1, page->getScale(), {c.expected}));
  }
}

// Unlike a bar, a graph drops a point whose block is gone instead of writing a default one. Three
// cords go in, Flow is deleted, and the record counts two points, Temp and Lamp, in their old
// order.
TEST_F(ViewerRecords, AGraphSkipsTheCordThatAddressesNoBlock) {
  auto* graph = new GraphItemDef(page, 3, 3, 100, 50);
  // The cords are taken while all three blocks exist; the deletion has to come after this line.
  graph->cords = {cordOf(temp), cordOf(flow), cordOf(lamp)};
  page->addItem(CountedPtr<PageItemDef>(graph));
  room->removeBlock(room->findBlock("Flow"));
  Bytes body;
  // The span is read from the item, so the expected bytes follow whatever time window a new graph
  // starts with.
  f64(body, graph->timeWindow.GetSpanSeconds());
  i32(body, 2);
  PointBytes lampPoint{plant::kNode, plant::kNodeComm, "4", "Lamp", "", 0, 0.0f, 1.0f, 1, "Desk lamp"};
  body = cat({body, point8005(tempPoint(1)), point8005(lampPoint)});
  const Bytes expected = page8001(plant::kPage1, plant::kPage1, page->getScale(),
                                  {item8002(common8002(3000, 3000, 100, 50, 9), rec(8003, 100, body))});
  EXPECT_EQ(writtenPage(), expected);
}

// A text of a style outside 0..2 claims another item's kind: it is left out,
// never taken for an item of that kind.
TEST_F(ViewerRecords, AnItemWhoseKindAndClassDisagreeIsLeftOut) {
  // The kind of a text is 4 plus its style, so style 5 would give 9, a graph, and style -3 would
  // give 1, a bar. Code that trusted the kind would then treat a text object as another class.
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 0, 0, 1, 1, 5, "graph?")));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 0, 0, 1, 1, -3, "bar?")));
  vViewerDefImpl def(*theProject);
  EXPECT_EQ(def.PageAt(0)->ItemCount(), 0);
  EXPECT_EQ(def.GetServerNames()->Count(), 0);
}

// The factor of 1000 takes 3000000 to 3000000000, past the largest 32-bit value of 2147483647. The
// result is held at the limit, where a wrap would turn it negative and move the item to the other
// side.
TEST_F(ViewerRecords, CoordinatesBeyondThirtyTwoBitsStayAtTheEdge) {
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 3000000, -3000000, 1, 1, 0, "x")));
  vViewerDefImpl def(*theProject);
  EXPECT_EQ(def.PageAt(0)->ItemAt(0)->x, INT32_MAX);
  EXPECT_EQ(def.PageAt(0)->ItemAt(0)->y, INT32_MIN);
}

// The bar and the number both name the default controller and the lamp names the second one, so
// three items give two addresses.
TEST_F(ViewerRecords, EachControllerOfAPointItemIsOneServerAddress) {
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 0, 0, 1, 1, temp, 0)));
  page->addItem(CountedPtr<PageItemDef>(new NumericItemDef(page, 0, 0, 1, 1, temp, 0)));
  page->addItem(CountedPtr<PageItemDef>(new LEDItemDef(page, 0, 0, 1, 1, lamp, 0)));
  auto* graph = new GraphItemDef(page, 0, 0, 1, 1);  // graphs offer no server
  graph->cords = {cordOf(temp)};
  page->addItem(CountedPtr<PageItemDef>(graph));
  vViewerDefImpl def(*theProject);
  Bytes all = writtenDef(def);
  // Byte-wise name order: "DefaultController"... and "Plant2".
  std::vector<std::string> names = {defaultController(), plant::kNode};
  // Sorted here as well, so the case does not depend on how the default controller is called.
  std::sort(names.begin(), names.end());
  // The servers close the 8000 record, so comparing the end of the bytes leaves the pages out of
  // it. The four bytes 2, 0, 0, 0 are the server count.
  const Bytes tail = cat({Bytes{2, 0, 0, 0}, server9001(names[0]), server9001(names[1])});
  // Without this check a short result would make the iterator below start before the first byte.
  ASSERT_GE(all.size(), tail.size());
  EXPECT_EQ(Bytes(all.end() - static_cast<ptrdiff_t>(tail.size()), all.end()), tail);
  EXPECT_EQ(def.GetServer(plant::kNode)->port, 8150);
  EXPECT_EQ(def.GetServer("nobody"), nullptr);
}

// The sixteen bytes are the header value (8), a page count of zero (4) and a server count of zero
// (4). This is a plain TEST because the fixture would build the plant project.
TEST(ViewerDefEmpty, NoPagesAndNoServersIsASixteenByteBody) {
  buildEmptyProject();
  vViewerDefImpl def(*theProject);
  EXPECT_EQ(writtenDef(def), rec(8000, 100, Bytes(16, 0)));
}

// The two pages together hold a bar, a text, a link, an LED, a number and a graph, so each of
// these kinds passes through the reader once.
TEST_F(ViewerRecords, WriteReadWriteGivesTheSameBytes) {
  theProject->addPage("Zone");  // after "Overview" in byte order
  PageDef* zone = theProject->getPage(theProject->findPage("Zone"));
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 1, 2, 3, 4, temp, 0)));
  page->addItem(CountedPtr<PageItemDef>(new TextItemDef(page, 1, 2, 3, 4, 1, "t")));
  page->addItem(CountedPtr<PageItemDef>(new LinkItemDef(page, 1, 2, 3, 4, "l", "Zone")));
  zone->addItem(CountedPtr<PageItemDef>(new LEDItemDef(zone, 1, 2, 3, 4, lamp, 1)));
  zone->addItem(CountedPtr<PageItemDef>(new NumericItemDef(zone, 1, 2, 3, 4, flow, 0)));
  auto* graph = new GraphItemDef(zone, 0, 0, 1, 1);
  graph->cords = {cordOf(temp), cordOf(lamp)};
  zone->addItem(CountedPtr<PageItemDef>(graph));
  vViewerDefImpl built(*theProject);
  const Bytes first = writtenDef(built);
  ParentRecord parent(first);
  vViewerDefImpl read(parent.reader);
  // Equal bytes show that reading loses no field the writer puts out, without listing the fields
  // one by one.
  EXPECT_EQ(writtenDef(read), first);
  CountedPtr<NameList> names = read.GetPageNames();
  ASSERT_EQ(names->Count(), 2);
  EXPECT_STREQ(names->Get(0), plant::kPage1);
  EXPECT_STREQ(names->Get(1), "Zone");
  // The graph was added to Zone after the LED and the number, hence index 2.
  const auto* g = dynamic_cast<const vHistGraphItemDef*>(read.GetPage("Zone")->ItemAt(2));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->PointCount(), 2);
  EXPECT_STREQ(g->PointAt(1).path.point, "Lamp");
  EXPECT_STREQ(g->PointAt(2).path.point, "");  // outside: the default point
}

// Pages and server addresses read back by name in byte order, the later
// of one name replacing the earlier; an item of an unknown kind is left
// out and reading goes on.
TEST(ViewerDefReader, NamesInByteOrderLaterWinsUnknownKindsLeftOut) {
  // The item is well formed but of a kind the reader does not take. It stands before the text, so
  // the text is found only if the reader steps over the whole unknown record.
  Bytes unknown = item8002(common8002(0, 0, 1, 1, 3), rec(8010, 100, {}));
  Bytes t;
  text(t, "kept");
  i32(t, 0);
  Bytes textItem = item8002(common8002(0, 0, 1, 1, 4), rec(8004, 100, t));
  Bytes body(8, 0);
  i32(body, 3);
  // The page named b comes twice with B between, so three records leave two pages. Upper case
  // sorts first, as B is 0x42 and b is 0x62.
  body = cat({body, page8001("b", "first", 1.0, {}), page8001("B", "", 1.0, {}),
              page8001("b", "second", 1.0, {unknown, textItem})});
  i32(body, 2);
  body = cat({body, server9001("\xe9t"), server9001("Z")});
  ParentRecord parent(rec(8000, 100, body));
  vViewerDefImpl def(parent.reader);
  CountedPtr<NameList> pages = def.GetPageNames();
  ASSERT_EQ(pages->Count(), 2);
  EXPECT_STREQ(pages->Get(0), "B");
  EXPECT_STREQ(pages->Get(1), "b");
  EXPECT_STREQ(def.GetPage("b")->Title(), "second");
  // The later b replaced the earlier one as a whole, and the unknown item left no empty slot
  // behind.
  ASSERT_EQ(def.GetPage("b")->ItemCount(), 1);
  EXPECT_STREQ(static_cast<vTextItemDef*>(def.GetPage("b")->ItemAt(0))->text, "kept");
  CountedPtr<NameList> servers = def.GetServerNames();
  ASSERT_EQ(servers->Count(), 2);
  // The bytes must be compared as unsigned: as a signed char 0xE9 is -23 and would come before Z.
  EXPECT_STREQ(servers->Get(0), "Z");  // 0x5A before 0xE9
}

// Counts that claim more than their record holds stop where the bytes do.
TEST(ViewerDefReader, CountsStopWhenTheRecordIsUsedUp) {
  struct Case {
    const char* name;
    Bytes record;
    int32_t pages;
    int32_t servers;
  };
  Bytes manyPages(8, 0);
  // Two billion pages are announced and one is there. The loop has to end with the bytes, and as
  // no server count follows, no servers are read.
  i32(manyPages, 2000000000);
  manyPages = cat({manyPages, page8001("p", "", 1.0, {})});
  Bytes manyItems(8, 0);
  Bytes itemsBody;
  text(itemsBody, "p");
  text(itemsBody, "");
  f64(itemsBody, 1.0);
  // A billion items with none behind them: the page itself is still kept, so this case expects one
  // page.
  i32(itemsBody, 1000000000);
  i32(manyItems, 1);
  manyItems = cat({manyItems, rec(8001, 100, itemsBody)});
  Bytes manyServers(8, 0);
  i32(manyServers, 0);
  i32(manyServers, 300000000);
  manyServers = cat({manyServers, server9001("s")});
  Bytes negative(8, 0);
  // Negative counts read as nothing to do, for pages and servers alike.
  i32(negative, -5);
  i32(negative, -1);
  Bytes graphBody;
  f64(graphBody, 600.0);
  // 1 << 30 is 1073741824 points, followed by a single one.
  i32(graphBody, 1 << 30);
  graphBody = cat({graphBody, point8005(PointBytes{})});
  Bytes manyPoints(8, 0);
  i32(manyPoints, 1);
  manyPoints = cat({manyPoints, page8001("g", "", 1.0, {item8002(common8002(0, 0, 1, 1, 9), rec(8003, 100, graphBody))})});
  Case cases[] = {
      {"pages", rec(8000, 100, manyPages), 1, 0},
      {"items", rec(8000, 100, manyItems), 1, 0},
      {"servers", rec(8000, 100, manyServers), 0, 1},
      {"negative", rec(8000, 100, negative), 0, 0},
      {"graph points", rec(8000, 100, manyPoints), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParentRecord parent(c.record);
    vViewerDefImpl def(parent.reader);
    EXPECT_EQ(def.GetPageNames()->Count(), c.pages);
    EXPECT_EQ(def.GetServerNames()->Count(), c.servers);
  }
  // The table above counts just pages and servers, so the graph is read once more to look at its
  // points.
  ParentRecord parent(rec(8000, 100, manyPoints));
  vViewerDefImpl def(parent.reader);
  const auto* graph = dynamic_cast<const vHistGraphItemDef*>(def.GetPage("g")->ItemAt(0));
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->PointCount(), 1);
  EXPECT_EQ(graph->SpanSeconds(), 600.0);
}

// A child record is read only when its header and body fit: a count of a
// million over a remainder too short for a record (or over a header whose
// body runs past the record) adds no page, item, server or graph point.
TEST(ViewerDefReader, AChildIsReadOnlyWhenItsHeaderAndBodyFit) {
  // Five bytes cannot hold the 12-byte header of a record.
  const Bytes shortTail = {1, 2, 3, 4, 5};
  // Behind the header, bytes that no later field reads as a whole record.
  Bytes longHeader;
  i32(longHeader, 8001);
  i32(longHeader, 100);
  i32(longHeader, 1000);  // a body of 1000 bytes announced, 4 there
  longHeader = cat({longHeader, shortTail});
  struct Case {
    const char* name;
    Bytes body;
    int32_t pages;
    int32_t servers;
  };
  std::vector<Case> cases;
  // Each tail is tried behind a page count and behind a server count, four cases in all. The
  // server cases need a page count of zero first, to bring the reader to the second count.
  for (const Bytes& tail : {shortTail, longHeader}) {
    Bytes pages(8, 0);
    i32(pages, 1000000);
    cases.push_back({"pages", cat({pages, tail}), 0, 0});
    Bytes servers(8, 0);
    i32(servers, 0);
    i32(servers, 1000000);
    cases.push_back({"servers", cat({servers, tail}), 0, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParentRecord parent(rec(8000, 100, c.body));
    vViewerDefImpl def(parent.reader);
    EXPECT_EQ(def.GetPageNames()->Count(), c.pages);
    EXPECT_EQ(def.GetServerNames()->Count(), c.servers);
    // A blank page added in place of the unread one would turn up under the empty name.
    EXPECT_EQ(def.GetPage(""), nullptr);
  }
  // Items of a page and points of a graph: one whole record each, then a
  // remainder that holds none.
  Bytes graphBody;
  f64(graphBody, 600.0);
  i32(graphBody, 1000000);
  graphBody = cat({graphBody, point8005(PointBytes{}), shortTail});
  Bytes pageBody;
  text(pageBody, "g");
  text(pageBody, "");
  f64(pageBody, 1.0);
  i32(pageBody, 1000000);
  // The short tail lies inside the graph record and the long header behind the item, so one read
  // has to stop correctly at two levels and still keep the whole record before each.
  pageBody = cat({pageBody, item8002(common8002(0, 0, 1, 1, 9), rec(8003, 100, graphBody)), longHeader});
  Bytes body(8, 0);
  i32(body, 1);
  body = cat({body, rec(8001, 100, pageBody)});
  ParentRecord parent(rec(8000, 100, body));
  vViewerDefImpl def(parent.reader);
  ASSERT_NE(def.GetPage("g"), nullptr);
  ASSERT_EQ(def.GetPage("g")->ItemCount(), 1);
  const auto* graph = dynamic_cast<const vHistGraphItemDef*>(def.GetPage("g")->ItemAt(0));
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->PointCount(), 1);
}

// Every cut of a full definition reads without a fault.
TEST_F(ViewerRecords, EveryTruncationReads) {
  page->addItem(CountedPtr<PageItemDef>(new BarGraphItemDef(page, 1, 2, 3, 4, temp, 0)));
  auto* graph = new GraphItemDef(page, 0, 0, 1, 1);
  graph->cords = {cordOf(temp)};
  page->addItem(CountedPtr<PageItemDef>(graph));
  vViewerDefImpl built(*theProject);
  const Bytes full = writtenDef(built);
  for (size_t n = 0; n < full.size(); ++n) {
    // A fresh vector of just n bytes, so a read beyond the cut leaves the vector instead of
    // finding the rest of the definition.
    Bytes cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
    BlobRef blob(cut.data(), static_cast<int32_t>(cut.size()));
    pStreamR top(&blob);
    vViewerDefImpl def(top);
    // The project has one page. A cut may lose it but must not bring forth a second.
    EXPECT_LE(def.GetPageNames()->Count(), 1);
  }
}

}  // namespace
