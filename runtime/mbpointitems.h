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

class MsgBase;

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

// The point managers key owners by a 32-bit identity; an owner's is folded
// from its address in memory.
int32_t mbOwnerId(const void* owner);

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

// What one visit of an item found, copied out of the item so that the
// transaction runs without the manager's mutex.
struct MBPointVisit {
  MBPointKey key;
  char name[256] = {};
  bool heldOff = false;
  int32_t status = kMBPointOk;
  char text[kFormat1KSize] = {};

  void Take(const MBPointItem& item, uint64_t now);
  // A device held off answers at once, with nothing sent: true.
  bool AnswerHeldOff();
  void TimedOut(const char* why);
  // The outcome on the item, still there after the transaction.
  void Settle(MBPointItem& item, bool good, const char* failureText);
};

enum class MBPointNext { Nothing, PassEnded, Visit };

// The lines a manager logs: the end of a pass (count), a time-out and a
// reported failure (item name, status text).
struct MBPointLogTexts {
  const char* complete;
  const char* timeOut;
  const char* failure;
};

// What Step answers once the visit is over, with the lines it logs: false
// at the end of a pass and after a time-out.
bool mbPointStepEnd(MsgBase& log, const MBPointLogTexts& texts, MBPointNext next, int32_t count,
                    const MBPointVisit& visit);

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
  // After a transaction: a time-out holds the device off; otherwise the
  // visited item, or null when it went meanwhile (nothing to keep or report).
  Item* Settle(MBPointVisit& visit, bool good, uint64_t now) {
    if (visit.status == kMBPointTimeOut) {
      HoldOffDevice(visit.key.deviceAddress, now);
      return nullptr;
    }
    Item* item = Find(visit.key);
    if (item == nullptr) visit.status = good ? kMBPointOk : kMBPointSilent;
    return item;
  }

 private:
  std::vector<std::unique_ptr<Item>> items_;
};
