// FakeCommParent: the comm a device definition sits on in a test - a
// controller "Ctrl" and a comm ("Line1" unless a test names it) that give the
// device its cord and nothing else.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "model/devicedef.h"

class FakeCommParent : public DeviceDefParent {
 public:
  std::string name = "Line1";
  void changed(uint32_t, int32_t) override {}
  DefCord& getDeviceCord(DefCord& out, DeviceDef* device, const uint8_t stamp[16]) override {
    out = DefCord::forController("Ctrl");
    out.level = kCordDevice;
    std::snprintf(out.commName, sizeof out.commName, "%s", name.c_str());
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
