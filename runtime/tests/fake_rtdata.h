// A controller data interface for tests: the controller's own block values
// by name, and the cords it was asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"
#include "runtime/mbpointitems.h"

// The controller's own blocks by name; records the cords it is asked for.
class FakeRTdata : public RTdata {
 public:
  // Filled by the test. Lookup is by exact name, and a name left out stands for a block the
  // controller does not have.
  std::map<std::string, float> values;
  // Cords in the order of the calls, including those whose block was not found, since each is
  // noted before the lookup.
  std::vector<DefCord> asked;

  // Only the cord's name decides; its index and stamp are ignored. On failure value and time keep
  // what the caller had in them. The time is a fixed 1, so it says nothing about the age of a
  // value.
  RTStatus GetBlkValue(float& value, uint64_t& time, DefCord cord) override {
    asked.push_back(cord);
    auto it = values.find(cord.blockName);
    if (it == values.end()) return RTStatus{kRtNotFound, "Block not found"};
    value = it->second;
    time = 1;
    return statusSuccess;
  }
  // The remaining calls refuse, so code that strays into them gets an error, a null result or
  // index -1 instead of an invented value.
  RTStatus ReadRegValue(int32_t, int32_t, int16_t&) override { return rtStatusNotImplemented; }
  RTStatus WriteRegValue(int32_t, int32_t, int16_t) override { return rtStatusNotImplemented; }
  RTStatus SetBlkValue(float, DefCord) override { return rtStatusNotImplemented; }
  RTStatus SubscribeMBScan(void*, const MBPointKey&) override { return rtStatusNotImplemented; }
  RTStatus UnsubscribeMBScan(void*, MBPointKey) override { return rtStatusNotImplemented; }
  RTStatus SubscribeMBWrite(void*, const MBPointKey&) override { return rtStatusNotImplemented; }
  RTStatus UnsubscribeMBWrite(void*, MBPointKey) override { return rtStatusNotImplemented; }
  RTStatus GetMBValue(float&, uint64_t&, const MBPointKey&) override { return rtStatusNotImplemented; }
  RTStatus SetMBValue(float, const MBPointKey&) override { return rtStatusNotImplemented; }
  RTStatus GetMBWriteState(float&, uint64_t&, const MBPointKey&) override { return rtStatusNotImplemented; }
  RTStatus GetDevScanMode(int32_t, int32_t&) override { return rtStatusNotImplemented; }
  MBResult* DoTransaction(int32_t, const uint8_t*, int32_t) override { return nullptr; }
  int32_t FindBlock(const char*, int32_t, const char*) override { return -1; }
};

