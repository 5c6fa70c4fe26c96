// The Modbus device pane on a gateway comm to the libmodbus server: the
// address typed key by key with the clash dialog, the controller's own
// address, texts that are no unit address, names, the status read answered
// and refused with an exception, and the picture of dialog 579.
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/iodev/mbdeveditor.h"
#include "common_dlgs/commondlgs_ids.h"
#include "live_fixture.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "qvtoolslib/textutil.h"
#include "testing/modbusserver.h"

using namespace iodevtest;

namespace {

// Each test runs the Modbus device pane against a server started inside the test program.
// startWith builds a project with two devices on the gateway comm, at addresses 1 and 5, and opens
// the pane on the second, "Meter"; it must come first in a test, since the pane and meter are null
// before it. The tests then act on the pane's widgets by id and compare two things: the text left
// in the edit and the value that reached the device definition. Address 1 is there to be clashed
// with.
class ModbusDevicePane : public LiveFixture {
 protected:
  std::unique_ptr<ModbusTestServer> server;
  std::unique_ptr<MBDEVEditor> pane;
  DeviceDef* meter = nullptr;

  // Devices are added before start, which hangs the gateway into the project and sets comm;
  // device("Meter") searches comm, so it works only afterwards. The count is one more than the
  // highest register: 101 gives registers 0 to 100.
  void startWith(int registers) {
    server = std::make_unique<ModbusTestServer>(registers);
    ASSERT_TRUE(server->IsValid());
    add(21, "Other", 1);
    add(21, "Meter", 5);
    start(server->Port());
    meter = device("Meter");
    pane = std::make_unique<MBDEVEditor>(host.get());
    pane->setCord(cordOf(meter));
    pane->place(0, 0, 900, 560);
    settle();
  }
  // The pane is built on the host form, which the base TearDown destroys, so it goes first. The
  // server goes last, so that the controller still has its peer while the project is released.
  void TearDown() override {
    pane.reset();
    LiveFixture::TearDown();
    server.reset();
  }
  QLineEdit* edit(int id) { return qobject_cast<QLineEdit*>(widgetOf(pane.get(), id)); }
  // Keys arrive one by one, so the pane reacts to each intermediate text. The old text is not
  // cleared: a caller that wants to replace it selects all first.
  void type(int id, const char* keys) {
    edit(id)->setFocus();
    QTest::keyClicks(edit(id), keys);
    settle();
  }
  void clear(int id) {
    edit(id)->selectAll();
    QTest::keyClick(edit(id), Qt::Key_Delete);
    settle();
  }
};

}  // namespace

TEST_F(ModbusDevicePane, TypingAnAddressThatIsTakenRaisesTheClashAtTheFirstKey) {
  startWith(101);
  ASSERT_EQ(pane->Device(), meter);
  EXPECT_EQ(edit(IDC_MB_ADDRESS)->text().toStdString(), "5");
  DialogWatch watch;
  edit(IDC_MB_ADDRESS)->selectAll();
  type(IDC_MB_ADDRESS, "12");
  ASSERT_FALSE(watch.seen().empty());
  EXPECT_EQ(watch.seen()[0].caption, "Device address already exists");
  // 1 is taken: 5 comes back in the edit, and the next key makes it 52.
  EXPECT_EQ(edit(IDC_MB_ADDRESS)->text().toStdString(), "52");
  EXPECT_EQ(meter->getAddress(), 52);
  // Still one dialog: the second key made 52, which no device has.
  EXPECT_EQ(watch.seen().size(), 1u);

  // The controller's own device (247 on the internal comm) is refused too.
  edit(IDC_MB_ADDRESS)->selectAll();
  // The keys pass through 2 and 24, both free, and the device takes each in turn. Only the third
  // key makes 247, which raises the second dialog and brings 24 back.
  type(IDC_MB_ADDRESS, "247");
  EXPECT_EQ(meter->getAddress(), 24) << "2, then 24; 247 refused";
  ASSERT_EQ(watch.seen().size(), 2u);
  EXPECT_EQ(edit(IDC_MB_ADDRESS)->text().toStdString(), "24");
}

TEST_F(ModbusDevicePane, TheClashPutsThePresentAddressBack) {
  startWith(101);
  DialogWatch watch;
  edit(IDC_MB_ADDRESS)->selectAll();
  type(IDC_MB_ADDRESS, "1");
  ASSERT_EQ(watch.seen().size(), 1u);
  EXPECT_EQ(watch.seen()[0].caption, "Device address already exists");
  EXPECT_EQ(edit(IDC_MB_ADDRESS)->text().toStdString(), "5");
  EXPECT_EQ(meter->getAddress(), 5);
}

TEST_F(ModbusDevicePane, TextsThatAreNoUnitAddressStayInTheEditOnly) {
  startWith(101);
  DialogWatch watch;
  // setText delivers each text whole, without intermediate values. 0 and 248 lie just outside the
  // unit addresses 1 to 247, "7x" must not be read as 7, and the last text is too large for a
  // 32-bit integer.
  for (const char* text : {"", "0", "248", "-3", "7x", "99999999999"}) {
    edit(IDC_MB_ADDRESS)->setText(text);
    settle();
    EXPECT_EQ(meter->getAddress(), 5) << '"' << text << '"';
    // Unlike a clash, a bad text is neither put back nor reported, so the user can go on typing.
    EXPECT_EQ(edit(IDC_MB_ADDRESS)->text().toStdString(), text);
  }
  EXPECT_TRUE(watch.seen().empty());
  edit(IDC_MB_ADDRESS)->setText("7");
  settle();
  EXPECT_EQ(meter->getAddress(), 7);
}

TEST_F(ModbusDevicePane, PageItemsFollowTheDeviceToItsNewAddress) {
  startWith(101);
  PageDef* page = theProject->addPage("Meters");
  ASSERT_NE(page, nullptr);
  auto* graph = new GraphItemDef(page, 0, 0, 100, 50);
  // The graph's point starts as the device's own cord and is narrowed to a block, so it carries
  // address 5 until the edit changes it.
  DefCord point = cordOf(meter);
  point.level = kCordBlock;
  copyString(point.blockName, "Flow", sizeof point.blockName);
  graph->cords.push_back(point);
  page->addItem(CountedPtr<PageItemDef>(graph));
  edit(IDC_MB_ADDRESS)->setText("8");
  settle();
  EXPECT_EQ(meter->getAddress(), 8);
  ASSERT_EQ(graph->cords.size(), 1u);
  EXPECT_EQ(graph->cords[0].deviceAddress, 8);
  EXPECT_STREQ(graph->cords[0].blockName, "Flow");
}

TEST_F(ModbusDevicePane, AChangeOfCaseAloneIsNoNewName) {
  startWith(101);
  // "METER" equals "Meter" except for case, so the definition keeps its old spelling; "Meter 2"
  // differs in more than case and is taken.
  edit(IDC_MB_NAME)->setText("METER");
  settle();
  EXPECT_STREQ(meter->getName(), "Meter");
  edit(IDC_MB_NAME)->setText("Meter 2");
  settle();
  EXPECT_STREQ(meter->getName(), "Meter 2");
}

TEST_F(ModbusDevicePane, AnAnsweringDeviceIsOnline) {
  startWith(101);
  EXPECT_TRUE(widgetOf(pane.get(), IDC_MB_ONLINE_ICON)->isHidden());
  pane->Action(IDC_MB_SCAN_STATUS);
  settle();
  EXPECT_FALSE(widgetOf(pane.get(), IDC_MB_ONLINE_ICON)->isHidden());
  EXPECT_FALSE(widgetOf(pane.get(), IDC_MB_ONLINE_LABEL)->isHidden());
  EXPECT_EQ(pane->StatusIcon(), IDI_IODEV_ONLINE);
  EXPECT_EQ(textOf(pane.get(), IDC_MB_STATUS_TEXT), "Online");
  // The request count shows that "Online" came from a read that reached the server.
  EXPECT_GT(server->Requests(), 0);
  EXPECT_TRUE(renderForm(pane.get(), std::string(QV_DIALOG_PNG_DIR) + "/iodev/iodev_579.png"));
}

TEST_F(ModbusDevicePane, AnExceptionReplyShowsItsText) {
  startWith(100);  // register 100 lies past the server's table: exception 2
  pane->Action(IDC_MB_SCAN_STATUS);
  settle();
  // The peer did answer, but with an exception, and that counts as offline; the status text gives
  // the reason.
  EXPECT_EQ(pane->StatusIcon(), IDI_IODEV_OFFLINE);
  const std::string text = textOf(pane.get(), IDC_MB_STATUS_TEXT);
  EXPECT_EQ(text, "MB READ_HOLDING_REG Exception:ILLEGAL DATA ADDRESS");
}
