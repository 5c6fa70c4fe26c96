// FakeCommParent: the comm a device definition sits on in a test - a
// controller "Ctrl" and a comm "Line1" that give the device its cord and
// nothing else.
#pragma once

#include <cstring>

#include "model/devicedef.h"

class FakeCommParent : public DeviceDefParent {
 public:
  void changed(uint32_t, int32_t) override {}
  DefCord& getDeviceCord(DefCord& out, DeviceDef* device, const uint8_t stamp[16]) override {
    out.clear();
    out.level = 3;
    std::strcpy(out.controllerName, "Ctrl");
    std::strcpy(out.commName, "Line1");
    out.deviceAddress = device->getAddress();
    std::memcpy(out.deviceStamp, stamp, 16);
    return out;
  }
  void collectRemoteSources(DeviceBlockRefSet&) override {}
  void collectModbusSources(MBSourceSet&) override {}
  DeviceDef* getDeviceByAddress(int32_t) override { return nullptr; }
  MutableNameList* getCommNames() override { return nullptr; }
  DeviceDef* getInternalDevice() override { return nullptr; }
};
