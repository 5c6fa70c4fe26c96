// The utility's windows as a user drives them: start-up defaults and the
// settings file, the pages against the libmodbus server, the server
// gateway's switch, and a picture of each of the five dialogs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms_src/form_item.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/datadir.h"
#include "platform/serialline.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/commport.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/gatewaynet.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "testing/modbusrtuserver.h"
#include "testing/modbusserver.h"
#include "testing/ptypair.h"
#include "testing/tcppeer.h"
#include "testing/tempfolder.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvik_ids.h"
#include "tolvik/tolvikfiles.h"
#include "tolvik/ui/mbpage.h"
#include "tolvik/ui/tolvikforms.h"

namespace {

constexpr const char* kAppName = "Klimora Modbus Test Utility";

platform::ui::UiControl* controlOf(Form* f, int id) { return f->Intl()->Window()->control(id); }
QWidget* widgetOf(Form* f, int id) { return controlOf(f, id)->widget; }
std::string textOf(Form* f, int id) { return controlText(*controlOf(f, id)); }
void click(Form* f, int id) { static_cast<QAbstractButton*>(widgetOf(f, id))->click(); }
bool checked(Form* f, int id) { return static_cast<QAbstractButton*>(widgetOf(f, id))->isChecked(); }
void type(Form* f, int id, const char* text) { static_cast<QLineEdit*>(widgetOf(f, id))->setText(text); }
std::string comboText(Form* f, int id) {
  return static_cast<QComboBox*>(widgetOf(f, id))->currentText().toStdString();
}
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  for (int i = 0; i < ms / 10; ++i) {
    settle();
    if (done()) return true;
    QTest::qWait(10);
  }
  return done();
}
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The key store's serial port names: COMn=device path.
void mapPorts(const ScratchFolder& folder, const std::vector<std::pair<std::string, std::string>>& ports) {
  std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\SerialPorts]\n";
  for (const auto& [name, path] : ports) text += name + "=sz:" + path + "\n";
  folder.write("keystore.ini", text);
}

class TolvikWindow : public ::testing::Test {
 protected:
  // "COM1" is a pseudo-terminal, so that it opens and the start-up finds
  // it among the available ports.
  void SetUp() override {
    qvNet::SetRequestPauseMs(0);
    ASSERT_TRUE(com1_.ready());
    mapPorts(folder_, {{"COM1", com1_.a()}});
  }
  void TearDown() override {
    main_.reset();
    settle();
    qvNet::SetRequestPauseMs(20);
  }
  TolvikMainForm* open() {
    main_ = std::make_unique<TolvikMainForm>(kAppName);
    settle();
    return main_.get();
  }
  Form* page(int i) { return main_->Page(i)->PageForm(); }
  // Send runs off the window thread: waits until its answer is shown.
  void send(Form* p) {
    click(p, IDC_SEND);
    ASSERT_TRUE(waitFor([&] { return !main_->PageRequestRunning(); }));
    settle();
  }
  void useGateway(int port) {
    click(main_.get(), IDC_KIND_GATEWAY);
    type(main_.get(), IDC_HOST, "127.0.0.1");
    type(main_.get(), IDC_TCP_PORT, std::to_string(port).c_str());
  }
  void render(QWidget* w, int id) {
    QDir().mkpath("dialog_png");
    const QString path = QDir("dialog_png").absoluteFilePath(QString("tolvik_dialog_%1.png").arg(id));
    ASSERT_TRUE(w->grab().save(path));
    std::cout << "dialog " << id << " rendered to " << path.toStdString() << std::endl;
  }

  ScratchFolder folder_;
  PtyPair com1_;
  std::unique_ptr<TolvikMainForm> main_;
};

TEST_F(TolvikWindow, AFreshStartShowsTheDefaultsAndTheTitle) {
  TolvikMainForm* m = open();
  EXPECT_EQ(m->Intl()->Window()->windowTitle().toStdString(), "Klimora Modbus Test Utility, Version 4.50");
  EXPECT_EQ(comboText(m, IDC_PORT_LIST), "COM1");
  EXPECT_EQ(comboText(m, IDC_BAUD_LIST), "19.2K");
  EXPECT_EQ(textOf(m, IDC_DEVICE_ADDR), "1");
  EXPECT_TRUE(checked(m, IDC_BASE0));
  EXPECT_TRUE(checked(m, IDC_KIND_SERIAL));
  EXPECT_TRUE(checked(m, IDC_AVAILABLE_ONLY));
  EXPECT_EQ(m->CurrentPage(), 1);
  EXPECT_TRUE(widgetOf(page(1), IDC_SEND)->isVisibleTo(m->Intl()->Window()));
  EXPECT_FALSE(page(0)->Intl()->Window()->isVisible());
  EXPECT_FALSE(widgetOf(m, IDC_HOST)->isVisibleTo(m->Intl()->Window()));
  EXPECT_EQ(m->SettingsPath(), folder_.dataFolder() + std::string(kAppName) + ".dat");

  // "Undefined" leaves the serial transport without a port.
  auto* ports = static_cast<QComboBox*>(widgetOf(m, IDC_PORT_LIST));
  EXPECT_EQ(ports->itemText(ports->count() - 1).toStdString(), "Undefined");
  ports->setCurrentIndex(ports->count() - 1);
  Q_EMIT ports->activated(ports->count() - 1);
  EXPECT_FALSE(m->Comm().HasSerialPort());
  click(m, IDC_AVAILABLE_ONLY);  // all fifteen, the machine's devices and "Undefined"
  ASSERT_GE(ports->count(), 16);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ports->itemText(i).toStdString(), "COM" + std::to_string(i + 1));
  for (int i = 15; i < ports->count() - 1; ++i) EXPECT_EQ(ports->itemText(i).toStdString().rfind("/dev/tty", 0), 0u);
  EXPECT_EQ(ports->itemText(ports->count() - 1).toStdString(), "Undefined");
}

// Escape first closes the open list; then, from a page, it is the window's
// hidden Close: the window closes and the settings file stays as it was.
TEST_F(TolvikWindow, EscapeClosesAnOpenListThenTheWindowWithoutSaving) {
  TolvikMainForm* m = open();
  const std::string path = m->SettingsPath();
  type(m, IDC_DEVICE_ADDR, "17");
  auto* ports = static_cast<QComboBox*>(widgetOf(m, IDC_PORT_LIST));
  ports->setFocus();
  QTest::keyClick(ports, Qt::Key_F4);  // the key that opens the list
  QWidget* list = ports->view()->window();
  ASSERT_TRUE(waitFor([list] { return list->isVisible(); }));
  QTest::keyClick(ports->view(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(theFormApp.Contains(m->Intl()));
  QTest::keyClick(widgetOf(page(m->CurrentPage()), IDC_START_REG), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(theFormApp.Contains(m->Intl()));
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(TolvikWindow, TheCloseBoxLeavesTheSettingsFileAndCloseWritesIt) {
  TolvikMainForm* m = open();
  const std::string path = m->SettingsPath();
  type(m, IDC_DEVICE_ADDR, "17");
  m->Intl()->Window()->close();  // the close box
  settle();
  EXPECT_FALSE(theFormApp.Contains(m->Intl()));
  EXPECT_FALSE(std::ifstream(path).good());
  main_.reset();
  m = open();
  type(m, IDC_DEVICE_ADDR, "17");
  click(m, IDC_BASE1);
  click(m, IDC_CLOSE);
  settle();
  TolvikSettings s;
  readTolvikSettings(path, s);
  EXPECT_EQ(s.deviceAddress, 17);
  EXPECT_EQ(s.base, 1);
  EXPECT_EQ(fileBytes(path).size(), 12u + 1061u);
}

TEST_F(TolvikWindow, AnOlderSettingsBodyKeepsTheLaterDefaults) {
  TolvikSettings old;
  old.commKind = 1;
  old.base = 1;
  old.gatewayPort = 1502;
  const std::string path = folder_.dataFolder() + std::string(kAppName) + ".dat";
  platform::makeFolders(folder_.dataFolder());
  ASSERT_TRUE(writeTolvikSettings(path, old));
  std::string bytes = fileBytes(path).substr(0, 12 + 280);
  bytes[8] = static_cast<char>(280 & 0xFF);
  bytes[9] = static_cast<char>(280 >> 8);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  TolvikMainForm* m = open();
  EXPECT_TRUE(checked(m, IDC_KIND_GATEWAY));
  EXPECT_EQ(textOf(m, IDC_TCP_PORT), "1502");
  EXPECT_TRUE(checked(m, IDC_BASE0));
  EXPECT_TRUE(widgetOf(m, IDC_HOST)->isVisibleTo(m->Intl()->Window()));
}

TEST_F(TolvikWindow, ASavedPortPastTheAvailableOnesStartsOnCom1AndVeyNetShowsItsFields) {
  TolvikSettings old;
  old.portIndex = 7;  // COM8
  old.baudIndex = 4;
  platform::makeFolders(folder_.dataFolder());
  ASSERT_TRUE(writeTolvikSettings(folder_.dataFolder() + std::string(kAppName) + ".dat", old));
  TolvikMainForm* m = open();
  EXPECT_EQ(comboText(m, IDC_PORT_LIST), "COM1");
  EXPECT_EQ(comboText(m, IDC_BAUD_LIST), "115K");
  EXPECT_EQ(m->Comm().SerialPortName(), "COM1");
  EXPECT_EQ(m->Settings().portIndex, 0);  // the index names the port that is open
  click(m, IDC_KIND_VEYNET);
  for (int id : {IDC_HOST, IDC_TCP_PORT, IDC_USER, IDC_PASSWORD, IDC_ID, IDC_DEVICE_FLAG})
    EXPECT_TRUE(widgetOf(m, id)->isVisibleTo(m->Intl()->Window())) << id;
  EXPECT_FALSE(widgetOf(m, IDC_PORT_LIST)->isVisibleTo(m->Intl()->Window()));
  EXPECT_EQ(textOf(m, IDC_PORT_LABEL), "Gateway IP");
  EXPECT_EQ(textOf(m, IDC_TCP_PORT), "8651");
  click(m, IDC_DEVICE_FLAG);
  EXPECT_EQ(textOf(m, IDC_ID_LABEL), "Device ID");
  EXPECT_EQ(m->Comm().Kind(), kTolvikVeyNet);
}

TEST_F(TolvikWindow, PagesSendThroughTheWindowAndShowTheirLines) {
  ModbusTestServer modbus;
  TolvikMainForm* m = open();
  useGateway(modbus.Port());
  m->Select(IDC_TABS, 0);
  type(page(0), IDC_GEN_FUNCTION, "3");
  type(page(0), IDC_GEN_DATA, "0000000A");
  send(page(0));
  EXPECT_EQ(textOf(page(0), IDC_RESPONSE).substr(0, 8), "03140000");
  EXPECT_TRUE(waitFor([&] { return textOf(m, IDC_OUT_LINE) == "030000000A"; }));
  EXPECT_EQ(textOf(m, IDC_IN_LINE).substr(12, 6), "010314");

  m->Select(IDC_TABS, 1);
  click(page(1), IDC_RR_COLUMNS);
  EXPECT_TRUE(widgetOf(page(1), IDC_RR_COLUMN_COUNT)->isEnabled());
  type(page(1), IDC_RR_COLUMN_COUNT, "5");
  type(page(1), IDC_START_REG, "0");
  type(page(1), IDC_REG_COUNT, "10");
  auto* functions = static_cast<QComboBox*>(widgetOf(page(1), IDC_FUNCTION_LIST));
  functions->setCurrentIndex(2);
  Q_EMIT functions->activated(2);
  send(page(1));
  EXPECT_EQ(textOf(page(1), IDC_RESPONSE), "     0,    10,    20,    30,    40,\n    50,    60,    70,    80,    90,\n")
      << textOf(page(1), IDC_RESPONSE);

  m->Select(IDC_TABS, 2);
  type(page(2), IDC_START_REG, "3");
  type(page(2), IDC_WR_VALUE_HEX, "000A");
  EXPECT_EQ(textOf(page(2), IDC_WR_VALUE), "10");
  type(page(2), IDC_REG_COUNT, "3");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "3 registers  6 bytes written.\n");
  EXPECT_EQ(modbus.HoldingRegister(5), 12);
  EXPECT_EQ(fileBytes(folder_.dataFolder() + "MBWriteReg.dat").size(), 20u);
}

// "(05) Write Single Coil" chosen in the list: three registers are refused
// in the response box with nothing sent; one switches the coil, not the
// register of its number, and the settings file keeps the choice as its
// position in the list.
TEST_F(TolvikWindow, WriteSingleCoilChosenInTheListWritesTheCoil) {
  ModbusTestServer modbus;
  TolvikMainForm* m = open();
  useGateway(modbus.Port());
  m->Select(IDC_TABS, 2);
  auto* functions = static_cast<QComboBox*>(widgetOf(page(2), IDC_FUNCTION_LIST));
  functions->setCurrentIndex(0);
  Q_EMIT functions->activated(0);
  type(page(2), IDC_START_REG, "30");
  type(page(2), IDC_WR_VALUE, "1");
  type(page(2), IDC_REG_COUNT, "3");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE),
            "(05) Write Single Coil writes one coil: Number of Registers 3 is more than 1. Nothing was sent.");
  EXPECT_EQ(modbus.Requests(), 0);
  type(page(2), IDC_REG_COUNT, "1");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "[30] = 1  0xFF00\n");
  EXPECT_TRUE(waitFor([&] { return textOf(m, IDC_OUT_LINE) == "05001EFF00"; }));
  EXPECT_TRUE(modbus.Coil(30));
  EXPECT_EQ(modbus.HoldingRegister(30), 300);
  const std::string file = fileBytes(folder_.dataFolder() + "MBWriteReg.dat");
  EXPECT_EQ(file, std::string("\x1E\0\0\0\x01\0\0\0\0\0\0\0\x01\0\0\0\x02\0\0\0", 20));
}

TEST_F(TolvikWindow, TheServerPageRunsTheGatewayUntilItIsLeft) {
  ModbusTestServer modbus;
  TolvikMainForm* m = open();
  useGateway(modbus.Port());
  m->Select(IDC_TABS, 3);
  Form* srv = page(3);
  MBServer* server = serverOfPage(m->Page(3));
  ASSERT_NE(server, nullptr);
  type(srv, IDC_SRV_PORT, "0");
  type(srv, IDC_SRV_USER, "op");
  click(srv, IDC_SRV_RUN);  // no password: not started
  EXPECT_FALSE(checked(srv, IDC_SRV_RUN));
  EXPECT_TRUE(waitFor([&] { return textOf(srv, IDC_SRV_LOG).find("A password is required") != std::string::npos; }));
  type(srv, IDC_SRV_PASSWORD, "s3cret");
  click(srv, IDC_SRV_RUN);
  ASSERT_TRUE(checked(srv, IDC_SRV_RUN));
  EXPECT_FALSE(widgetOf(srv, IDC_SRV_PASSWORD)->isEnabled());
  const int port = server->ListeningPort();
  ASSERT_GT(port, 0);

  std::unique_ptr<ServerGatewayNet> net(newServerGatewayNet());
  qvNetSettings s;
  s.name = "127.0.0.1";
  s.number = port;
  s.user = "op";
  s.password = "s3cret";
  net->SetServer(s);
  const uint8_t read[] = {3, 0, 4, 0, 1};
  std::unique_ptr<MBResult> r(net->Transaction(1, read, 5, true, 0));
  ASSERT_EQ(r->GetState(), kMBComplete) << r->GetErrorText();
  EXPECT_EQ(r->GetPdu()[3], 40);
  EXPECT_TRUE(waitFor([&] { return textOf(m, IDC_OUT_LINE) == "0300040001"; }));
  EXPECT_TRUE(waitFor([&] { return textOf(srv, IDC_SRV_LOG).find("New connction From:127.0.0.1:") != std::string::npos; }));
  const std::string log = textOf(srv, IDC_SRV_LOG);
  EXPECT_EQ(log.rfind("Listening on (port=", 0), 0u) << log;  // the start cleared the log first
  EXPECT_NE(log.find("password=********)"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_EQ(server->Connections(), 1);
  render(srv->Intl()->Window(), IDD_MB_SERVER);

  m->Select(IDC_TABS, 0);  // leaving the page drops the connections
  EXPECT_FALSE(checked(srv, IDC_SRV_RUN));
  EXPECT_EQ(server->Connections(), 0);
  EXPECT_EQ(server->ListeningPort(), 0);
  EXPECT_EQ(fileBytes(folder_.dataFolder() + "MBServer.dat").size(), 516u);

  // A port in use: the bind error is logged and the tick removed.
  TcpTestPeer busy([](int) {});
  m->Select(IDC_TABS, 3);
  type(srv, IDC_SRV_PORT, std::to_string(busy.Port()).c_str());
  click(srv, IDC_SRV_RUN);
  EXPECT_FALSE(checked(srv, IDC_SRV_RUN));
  EXPECT_TRUE(waitFor([&] { return textOf(srv, IDC_SRV_LOG).find("bind failed with error 98") != std::string::npos; }));
}

// A unit that never answers: the request runs off the window thread, the
// OUT line shows while it waits, the window goes on handling events, and a
// second Send meanwhile is refused rather than queued.
TEST_F(TolvikWindow, ASilentUnitLeavesTheWindowAnswering) {
  ModbusTestServer modbus;
  modbus.SetSilent(true);
  TolvikMainForm* m = open();
  useGateway(modbus.Port());
  m->Select(IDC_TABS, 1);
  type(page(1), IDC_START_REG, "0");
  type(page(1), IDC_REG_COUNT, "1");
  click(page(1), IDC_SEND);
  ASSERT_TRUE(m->PageRequestRunning());
  // Seen by the event loop while the request is still out.
  bool outWhileWaiting = false;
  ASSERT_TRUE(waitFor([&] {
    outWhileWaiting = m->PageRequestRunning() && textOf(m, IDC_OUT_LINE) == "0300000001" &&
                      textOf(m, IDC_IN_LINE).empty();
    return outWhileWaiting || !m->PageRequestRunning();
  }));
  EXPECT_TRUE(outWhileWaiting);
  EXPECT_FALSE(widgetOf(page(1), IDC_SEND)->isEnabled());
  EXPECT_FALSE(widgetOf(page(0), IDC_SEND)->isEnabled());
  page(0)->Action(IDC_SEND);  // Enter on the other page: refused
  EXPECT_FALSE(static_cast<MbPageForm*>(m->Page(0))->Sending());
  // The gateway waits its whole reply time for the silent unit.
  ASSERT_TRUE(waitFor([&] { return !m->PageRequestRunning(); }, kGatewayReplyMs + 5000));
  EXPECT_TRUE(widgetOf(page(1), IDC_SEND)->isEnabled());
  EXPECT_TRUE(waitFor([&] { return textOf(m, IDC_IN_LINE).rfind("len=0 Comm Error: ", 0) == 0; }))
      << textOf(m, IDC_IN_LINE);
  EXPECT_EQ(textOf(m, IDC_OUT_LINE), "0300000001");
}

// Out-of-range fields of the pages: the response box names the field and
// its range, and nothing goes out.
TEST_F(TolvikWindow, OutOfRangeFieldsAreRefusedInTheResponseBox) {
  ModbusTestServer modbus;
  TolvikMainForm* m = open();
  useGateway(modbus.Port());
  m->Select(IDC_TABS, 2);
  type(page(2), IDC_START_REG, "65539");
  type(page(2), IDC_WR_VALUE, "1");
  type(page(2), IDC_REG_COUNT, "1");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "Reg No. 65539 is out of range (0 to 65535).");
  type(page(2), IDC_START_REG, "3");
  type(page(2), IDC_WR_VALUE, "70000");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "Value 70000 is out of range (-32768 to 65535).");
  click(m, IDC_BASE1);
  type(page(2), IDC_START_REG, "0");
  type(page(2), IDC_WR_VALUE, "5");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "Reg No. 0 is out of range (1 to 65536).");
  click(m, IDC_BASE0);
  type(m, IDC_DEVICE_ADDR, "258");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "Bad Rsponse: Device Addr 258 is out of range (0 to 255).");
  EXPECT_TRUE(waitFor([&] {
    return textOf(m, IDC_IN_LINE) == "len=0 Comm Error: Device Addr 258 is out of range (0 to 255).";
  }));
  EXPECT_EQ(modbus.Requests(), 0);
  EXPECT_EQ(modbus.HoldingRegister(3), 30);
  // What fits the address byte and the register goes out: unit 250, and
  // -1 as FFFF, shown in the hexadecimal field as it will go.
  type(m, IDC_DEVICE_ADDR, "250");
  type(page(2), IDC_START_REG, "3");
  type(page(2), IDC_WR_VALUE, "-1");
  EXPECT_EQ(textOf(page(2), IDC_WR_VALUE_HEX), "FFFF");
  send(page(2));
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "[3] = -1  0xFFFF\n");
  EXPECT_EQ(modbus.HoldingRegister(3), 0xFFFF);
}

// The port list offers the ports that open (COM1 here) and not a mapped
// name whose device is missing; without the tick it offers every name, and
// a device path typed into the box reaches the RTU server, whose registers
// mbpoll reads the same.
TEST_F(TolvikWindow, PortsThatOpenAndATypedDevicePath) {
  PtyPair line;
  ASSERT_TRUE(line.ready());
  mapPorts(folder_, {{"COM1", com1_.a()}, {"COM20", folder_.file("no-such-device")}});
  ModbusRtuTestServer rtu(line.b(), 1, 10);
  ASSERT_TRUE(rtu.running());
  for (int i = 0; i < 10; ++i) rtu.SetHoldingRegister(i, static_cast<uint16_t>(100 + 3 * i));
  TolvikMainForm* m = open();
  auto* ports = static_cast<QComboBox*>(widgetOf(m, IDC_PORT_LIST));
  std::vector<std::string> offered;
  for (int i = 0; i < ports->count(); ++i) offered.push_back(ports->itemText(i).toStdString());
  EXPECT_EQ(offered.front(), "COM1");
  EXPECT_EQ(offered.back(), "Undefined");
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "COM20"), 0);
  for (size_t i = 0; i + 1 < offered.size(); ++i) {
    char path[256];
    ASSERT_TRUE(commPortDevicePath(offered[i].c_str(), path, sizeof path)) << offered[i];
    EXPECT_TRUE(platform::serialDeviceOpens(path)) << offered[i];
  }
  click(m, IDC_AVAILABLE_ONLY);
  std::vector<std::string> all;
  for (int i = 0; i < ports->count(); ++i) all.push_back(ports->itemText(i).toStdString());
  EXPECT_EQ(std::count(all.begin(), all.end(), "COM20"), 1);

  QLineEdit* edit = ports->lineEdit();
  ASSERT_NE(edit, nullptr) << "a device path can be typed";
  edit->clear();
  edit->setFocus();
  QTest::keyClicks(edit, QString::fromStdString(line.a()));
  EXPECT_EQ(m->Comm().SerialPortName(), line.a().substr(0, 31));
  m->Select(IDC_TABS, 1);
  type(page(1), IDC_START_REG, "0");
  type(page(1), IDC_REG_COUNT, "3");
  click(page(1), IDC_RR_INTEGERS);
  send(page(1));
  EXPECT_EQ(textOf(page(1), IDC_RESPONSE), "[0] = 0100  0x0064\n[1] = 0103  0x0067\n[2] = 0106  0x006A\n")
      << textOf(m, IDC_IN_LINE);

  // The page released the port: mbpoll reads the same registers.
  const std::string cmd = "mbpoll -m rtu -a 1 -b 19200 -P none -0 -r 0 -c 3 -1 " + line.a() + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  EXPECT_NE(out.find("[0]: \t100"), std::string::npos) << out;
  EXPECT_NE(out.find("[1]: \t103"), std::string::npos) << out;
  EXPECT_NE(out.find("[2]: \t106"), std::string::npos) << out;
}

// A device path typed into the port box is the port again after Close and
// a new start (the settings file keeps its size; the path is kept in the
// key store beside it), and the next Send goes to it. Once the path no
// longer opens, the start says so and keeps it: nothing goes to COM1.
TEST_F(TolvikWindow, ATypedDevicePathComesBackAfterARestart) {
  PtyPair line;
  ASSERT_TRUE(line.ready());
  ModbusRtuTestServer rtu(line.b(), 1, 10);
  ASSERT_TRUE(rtu.running());
  for (int i = 0; i < 10; ++i) rtu.SetHoldingRegister(i, static_cast<uint16_t>(200 + i));
  const std::string registers = "[0] = 0200  0x00C8\n[1] = 0201  0x00C9\n";
  auto readTwo = [&] {
    main_->Select(IDC_TABS, 1);
    type(page(1), IDC_START_REG, "0");
    type(page(1), IDC_REG_COUNT, "2");
    click(page(1), IDC_RR_INTEGERS);
    send(page(1));
    return textOf(page(1), IDC_RESPONSE);
  };
  TolvikMainForm* m = open();
  QLineEdit* edit = static_cast<QComboBox*>(widgetOf(m, IDC_PORT_LIST))->lineEdit();
  ASSERT_NE(edit, nullptr);
  edit->clear();
  edit->setFocus();
  QTest::keyClicks(edit, QString::fromStdString(line.a()));
  EXPECT_EQ(readTwo(), registers) << textOf(m, IDC_IN_LINE);
  click(m, IDC_CLOSE);
  settle();
  main_.reset();
  EXPECT_EQ(fileBytes(folder_.dataFolder() + std::string(kAppName) + ".dat").size(), 12u + 1061u);
  EXPECT_EQ(readTolvikPortPath(kAppName), line.a());

  m = open();
  EXPECT_EQ(comboText(m, IDC_PORT_LIST), line.a());
  EXPECT_EQ(textOf(m, IDC_IN_LINE), "");
  EXPECT_EQ(readTwo(), registers) << textOf(m, IDC_IN_LINE);
  main_.reset();

  // The line is gone: the path is told and stays; COM1 hears nothing.
  line.Kill();
  const int com1 = ::open(com1_.b().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(com1, 0);
  m = open();
  EXPECT_EQ(comboText(m, IDC_PORT_LIST), line.a());
  EXPECT_EQ(textOf(m, IDC_IN_LINE).rfind("len=0 Comm Error: Comm Port " + line.a() + " does not open: ", 0), 0u)
      << textOf(m, IDC_IN_LINE);
  EXPECT_NE(readTwo(), registers);
  EXPECT_EQ(textOf(m, IDC_IN_LINE).rfind("len=0 Comm Error: ", 0), 0u) << textOf(m, IDC_IN_LINE);
  char byte = 0;
  EXPECT_LT(::read(com1, &byte, 1), 1) << "a request went to COM1";
  ::close(com1);
  click(m, IDC_CLOSE);
  settle();
  EXPECT_EQ(readTolvikPortPath(kAppName), line.a()) << "the path is kept, not replaced";
}

TEST_F(TolvikWindow, EveryDialogRendered) {
  ModbusTestServer modbus;
  TolvikMainForm* m = open();
  render(m->Intl()->Window(), IDD_TOLVIK_MAIN);
  useGateway(modbus.Port());
  type(page(1), IDC_REG_COUNT, "20");
  send(page(1));
  const int ids[] = {IDD_MB_GENERAL, IDD_MB_READREGS, IDD_MB_WRITEREG, IDD_MB_SERVER};
  for (int i = 0; i < kTolvikPageCount; ++i) {
    m->Select(IDC_TABS, i);
    settle();
    render(page(i)->Intl()->Window(), ids[i]);
  }
  m->Select(IDC_TABS, 1);
  settle();
  render(m->Intl()->Window(), 1000 + IDD_TOLVIK_MAIN);
}

}  // namespace
