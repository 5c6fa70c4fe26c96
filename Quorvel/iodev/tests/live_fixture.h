// An open project whose controller "Home" runs inside the program (the
// local runtime) with one Modbus/TCP gateway comm "GW" to a loopback peer:
// emulated controllers behind a gateway peer, or the libmodbus server. The
// controller's own device "IO" is at 247 on its internal comm.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "mainform/mainform.h"
#include "iodev_fixture.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"
#include "model/qvdef.h"
#include "runtime/ctrlrtlocal.h"
#include "runtime/qvnet.h"

namespace iodevtest {

// Runs every controller added to the project inside the program.
struct LocalRuntimeFactory : ControllerRuntimeFactory {
  LocalRuntimeFactory() { setControllerRuntimeFactory(this); }
  ~LocalRuntimeFactory() override { setControllerRuntimeFactory(nullptr); }
  LocalRuntimeFactory(const LocalRuntimeFactory&) = delete;
  LocalRuntimeFactory& operator=(const LocalRuntimeFactory&) = delete;
  ControllerRT* CreateControllerRTLocal(ControllerDef* def, int32_t) override {
    LocalRTSetup setup;
    setup.useProgramRecorder = false;
    return CreateControllerRTLocalWith(def, setup);
  }
  ControllerRT* newControllerRTRemoteViaCloud(const char*, const char*) override { return nullptr; }
  ControllerRT* newControllerRTRemoteDirect(const char*, int32_t, const char*) override { return nullptr; }
  void startHistoryRecorder(int32_t, int32_t) override {}
};

struct LiveFixture : ::testing::Test {
  QuietMainForm mainForm;
  std::unique_ptr<LocalRuntimeFactory> factory;
  std::unique_ptr<Form> host;
  CommDef* comm = nullptr;

  static void SetUpTestSuite() { registerPaneControls(); }

  // The project with the gateway comm to the port and the devices the
  // test adds through addDevice before calling start.
  CountedPtr<ControllerDef> node{newControllerDef(CT_LOCAL, 0, "Home")};
  CountedPtr<CommDef> gateway{newCommDef(PK_MBGATEWAY, 0, "GW")};

  DeviceDef* add(int32_t type, const char* name, int32_t address) {
    CountedPtr<DeviceDef> d(newDefaultDevice(type, name, address, 0));
    d->setScanMode(SCAN_OFF);  // the tests ask; the scanner stays quiet
    gateway->addDevice(d, -1);
    return gateway->getDeviceAt(gateway->deviceCount() - 1);
  }
  void start(int port) {
    qvNet::SetRequestPauseMs(0);
    gateway->getPortDef()->mbGateway()->setHost("127.0.0.1");
    gateway->getPortDef()->mbGateway()->setTcpPort(port);
    node->addComm(gateway, -1);
    setMainForm(&mainForm);
    factory = std::make_unique<LocalRuntimeFactory>();
    installProject();
    theProject->addController(node);
    ControllerDef* home = theProject->controllerOfCord(DefCord::forController("Home"));
    ASSERT_NE(home, nullptr);
    comm = home->getCommAt(home->commCount() - 1);
    host = std::make_unique<Form>(kHostTemplate);
    host->Show();
  }
  void TearDown() override {
    host.reset();
    theProject.release();
    factory.reset();
    setMainForm(nullptr);
    QCoreApplication::processEvents();
  }
  DeviceDef* device(const char* name) { return comm->getDeviceAt(comm->findDevice(name)); }
  static void settle() { QCoreApplication::processEvents(); }
};

}  // namespace iodevtest
