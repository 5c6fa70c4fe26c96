/*
 * Feeds current weather and forecasts into the scan table. Each block takes an item for its
 * location from the shared scanner when it is built, copies one parameter from it at each step,
 * and gives it back when destroyed.
 */
#include "runtime/sim/simblk_weather.h"

#include "model/blk_misc.h"
#include "model/devicedef.h"
#include "runtime/sim/wvscanner.h"

rtWVBlkImpl::rtWVBlkImpl(DeviceDef* device, int32_t index) : SimBlkImpl(index, device->getBlockAt(index).get()) {
  nonVolatile_ = false;
  auto* def = static_cast<WVFncBlkDef*>(device->getBlockAt(index).get());
  parameter_ = def->item;
  if (def->validated) item_ = theWVScanner().GetItem(def->location);
}

rtWVBlkImpl::~rtWVBlkImpl() { theWVScanner().ReleaseItem(item_); }

bool rtWVBlkImpl::Evaluate(SimRtScanBuffer& table) {
  // Without an item, as for a location that was not validated, value_ stays as it is and is still
  // published.
  if (item_ != nullptr) value_ = item_->Current(parameter_);
  publish(table);
  return false;
}

rtWFVBlkImpl::rtWFVBlkImpl(DeviceDef* device, int32_t index) : SimBlkImpl(index, device->getBlockAt(index).get()) {
  nonVolatile_ = false;
  auto* def = static_cast<WFVFncBlkDef*>(device->getBlockAt(index).get());
  parameter_ = def->item;
  day_ = def->day;
  if (def->validated) item_ = theWVScanner().GetItem(def->location);
}

// Pairs with GetItem in the constructor; the item must not be used after this.
rtWFVBlkImpl::~rtWFVBlkImpl() { theWVScanner().ReleaseItem(item_); }

bool rtWFVBlkImpl::Evaluate(SimRtScanBuffer& table) {
  if (item_ != nullptr) value_ = item_->Forecast(parameter_, day_);
  publish(table);
  return false;
}

RtSimBlk* newWVBlk(DeviceDef* device, int32_t index) { return new rtWVBlkImpl(device, index); }
RtSimBlk* newWFVBlk(DeviceDef* device, int32_t index) { return new rtWFVBlkImpl(device, index); }
