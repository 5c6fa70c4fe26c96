// A controller with one comm to put devices on.
#pragma once

#include <gtest/gtest.h>

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "qvtoolslib/countedptr.h"

// Googletest runs SetUp on a new object before each test body, so devices added in one test never
// reach another.
class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    node = CountedPtr<ControllerDef>(newControllerDef(CT_NETWORK, 0, "Node"));
    comm = node->getCommAt(node->addComm(CountedPtr<CommDef>(newCommDef(0, 0, "line")), -1));
    // A fatal failure here keeps the test body from running with a null comm.
    ASSERT_NE(comm, nullptr);
  }
  void addDevice(int32_t devType, const char* name, int32_t address) {
    comm->addDevice(CountedPtr<DeviceDef>(newDefaultDevice(devType, name, address, 0)), -1);
  }
  CountedPtr<ControllerDef> node;
  // Borrowed from node, so usable while node lives.
  CommDef* comm = nullptr;
};
