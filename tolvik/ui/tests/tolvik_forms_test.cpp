// The utility's windows as a user drives them: start-up defaults and the
// settings file, the pages against the libmodbus server, the server
// gateway's switch, and a picture of each of the five dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "forms_src/form_item.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/datadir.h"
#include "platform/ui/uiwindow.h"
#include "qvtoolslib/mbresult.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "testing/modbusserver.h"
#include "testing/tcppeer.h"
#include "testing/tempfolder.h"
#include "tolvik/mbserver.h"
#include "tolvik/tolvik_ids.h"
#include "tolvik/tolvikfiles.h"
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

class TolvikWindow : public ::testing::Test {
 protected:
  void SetUp() override { qvNet::SetRequestPauseMs(0); }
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
  click(m, IDC_AVAILABLE_ONLY);  // all fifteen and "Undefined"
  EXPECT_EQ(ports->count(), 16);
}

TEST_F(TolvikWindow, EscapeKeepsTheWindowTheCloseBoxLeavesTheSettingsFileAndCloseWritesIt) {
  TolvikMainForm* m = open();
  const std::string path = m->SettingsPath();
  type(m, IDC_DEVICE_ADDR, "17");
  QTest::keyClick(widgetOf(m, IDC_DEVICE_ADDR), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(theFormApp.Contains(m->Intl()));  // Escape never closes the main window
  m->Intl()->Window()->close();                 // the close box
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
  click(page(0), IDC_SEND);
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
  click(page(1), IDC_SEND);
  EXPECT_EQ(textOf(page(1), IDC_RESPONSE), "     0,    10,    20,    30,    40,\n    50,    60,    70,    80,    90,\n")
      << textOf(page(1), IDC_RESPONSE);

  m->Select(IDC_TABS, 2);
  type(page(2), IDC_START_REG, "3");
  type(page(2), IDC_WR_VALUE_HEX, "000A");
  EXPECT_EQ(textOf(page(2), IDC_WR_VALUE), "10");
  type(page(2), IDC_REG_COUNT, "3");
  click(page(2), IDC_SEND);
  EXPECT_EQ(textOf(page(2), IDC_RESPONSE), "3 registers  6 bytes written.\n");
  EXPECT_EQ(modbus.HoldingRegister(5), 12);
  EXPECT_EQ(fileBytes(folder_.dataFolder() + "MBWriteReg.dat").size(), 20u);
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

TEST_F(TolvikWindow, EveryDialogRendered) {
  ModbusTestServer modbus;
  TolvikMainForm* m = open();
  render(m->Intl()->Window(), IDD_TOLVIK_MAIN);
  useGateway(modbus.Port());
  type(page(1), IDC_REG_COUNT, "20");
  click(page(1), IDC_SEND);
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
