// Weather blocks of a simulated device: WV gives a value of the current
// weather of a place, WFV one of its forecast. They fetch nothing
// themselves: they read the last records of the place's client, which the
// program's WVScanner keeps for all blocks of that place.
#pragma once

#include <cstdint>

#include "runtime/sim/simblk.h"

class DeviceDef;
class WeatherItem;

class rtWVBlkImpl : public SimBlkImpl {
 public:
  rtWVBlkImpl(DeviceDef* device, int32_t index);
  ~rtWVBlkImpl() override;
  rtWVBlkImpl(const rtWVBlkImpl&) = delete;
  rtWVBlkImpl& operator=(const rtWVBlkImpl&) = delete;

  bool Evaluate(SimRtScanBuffer& table) override;
  bool GetNV(const char*&, float&) override { return false; }
  bool SetNV(float) override { return false; }
  WeatherItem* Item() const { return item_; }

 private:
  int32_t parameter_ = 0;
  WeatherItem* item_ = nullptr;  // none while the fetch flag is off
};

class rtWFVBlkImpl : public SimBlkImpl {
 public:
  rtWFVBlkImpl(DeviceDef* device, int32_t index);
  ~rtWFVBlkImpl() override;
  rtWFVBlkImpl(const rtWFVBlkImpl&) = delete;
  rtWFVBlkImpl& operator=(const rtWFVBlkImpl&) = delete;

  bool Evaluate(SimRtScanBuffer& table) override;
  bool GetNV(const char*&, float&) override { return false; }
  bool SetNV(float) override { return false; }
  WeatherItem* Item() const { return item_; }

 private:
  int32_t parameter_ = 0;
  int32_t day_ = 0;
  WeatherItem* item_ = nullptr;
};

RtSimBlk* newWVBlk(DeviceDef* device, int32_t index);
RtSimBlk* newWFVBlk(DeviceDef* device, int32_t index);
