// What the Modbus point scan and write managers share: the key of a point,
// the bookkeeping of one point's item (owners, name, hold-off after a
// time-out, sparse reporting of failures) and the ordered list of items.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "model/remotesets.h"
#include "qvtoolslib/textutil.h"

// One Modbus point of a device on a comm. Two keys name the same point when
// comm name (byte for byte), device address, function code and register
// are equal; the format is the subscriber's and is carried along.
struct MBPointKey {
  static constexpr int kTextSize = 256;
  int32_t deviceAddress = 0;
  int32_t functionCode = 0;
  int32_t reg = 0;  // register or coil number, counted from 1
  int32_t format = 0;
  char commName[kTextSize] = {};

  MBPointKey() = default;
  MBPointKey(int32_t address, int32_t function, int32_t reg, int32_t format, const char* commName);
  explicit MBPointKey(const MBSourceRec& source);
  bool SamePoint(const MBPointKey& o) const;
};

// The internal status codes of one visit of an item.
enum MBPointStatus : int32_t {
  kMBPointOk = 0,
  kMBPointReported = 100,  // a failure to log
  kMBPointTimeOut = 101,   // the device did not answer: hold it off, end the pass
  kMBPointSilent = 102,    // a failure not logged, or a device held off
};

// A device that timed out is left alone this long.
constexpr int32_t kMBHoldOffSeconds = 60;
// Items start as if the last time-out lay this far back.
constexpr int32_t kMBHoldOffStartSeconds = 10000;
// The failure count after a good visit: the next failure is reported.
constexpr int32_t kMBErrorCountReset = 10;
constexpr const char* kMBHoldOffText = "time-out waiting 1 min.";

struct MBPointItem {
  char errorText[kFormat1KSize] = {};
  MBPointKey key;
  std::set<int32_t> owners;
  char name[256] = {};  // "Func(%d)Dev(%d)Reg(%d)"
  int32_t errorCount = kMBErrorCountReset;
  uint64_t createTime = 0;
  uint64_t holdOffStart = 0;

  MBPointItem(const MBPointKey& key, uint64_t now);
  virtual ~MBPointItem() = default;
  bool HeldOff(uint64_t now) const;
  // Counts one failure with its text: kMBPointReported for the first after
  // a good visit and then for every eleventh, else kMBPointSilent.
  int32_t CountFailure(const char* text);
};

// The items of a manager in the order of their first subscription. Not
// locked: the manager holds its mutex around every call.
template <class Item>
class MBPointList {
 public:
  size_t Size() const { return items_.size(); }
  Item& At(size_t i) { return *items_[i]; }

  Item* Find(const MBPointKey& key) {
    for (auto& item : items_)
      if (item->key.SamePoint(key)) return item.get();
    return nullptr;
  }
  // An owner is held once per item.
  void Subscribe(int32_t owner, const MBPointKey& key, uint64_t now) {
    Item* item = Find(key);
    if (item == nullptr) {
      items_.push_back(std::make_unique<Item>(key, now));
      item = items_.back().get();
    }
    item->owners.insert(owner);
  }
  // Items left without an owner go; the others keep their order.
  void Unsubscribe(int32_t owner) {
    std::vector<std::unique_ptr<Item>> kept;
    for (auto& item : items_) {
      item->owners.erase(owner);
      if (!item->owners.empty()) kept.push_back(std::move(item));
    }
    items_.swap(kept);
  }
  void HoldOffDevice(int32_t deviceAddress, uint64_t now) {
    for (auto& item : items_)
      if (item->key.deviceAddress == deviceAddress) item->holdOffStart = now;
  }

 private:
  std::vector<std::unique_ptr<Item>> items_;
};
