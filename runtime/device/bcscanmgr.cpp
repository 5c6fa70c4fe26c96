/*
 * Keeps a list of block sources, each with the owners that need it, and sends their values out one
 * per Step. Subscribe merges equal sources into one item, so a value wanted by several owners goes
 * out once per pass; Unsubscribe drops an item when its last owner leaves. Step picks the next
 * source under the mutex, then reads and sends it with the mutex released. The scanner is expected
 * to call Step until it returns false, which ends the pass and rewinds the list.
 */
#include "runtime/device/bcscanmgr.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/textutil.h"
#include "runtime/commands/qvcommands.h"

namespace {

// One source; two are the same when address, comm, block and tag agree.
struct BCScanSource {
  int32_t deviceAddress = 0;
  char commName[256] = {};
  char blockName[256] = {};
  uint16_t tag = 0;

  bool operator==(const BCScanSource& o) const {
    return deviceAddress == o.deviceAddress && tag == o.tag && std::strcmp(commName, o.commName) == 0 &&
           std::strcmp(blockName, o.blockName) == 0;
  }
};

struct BCScanItem {
  BCScanSource source;
  std::vector<const void*> owners;  // in order of subscription, each once
};

// An empty name counts as blank too, since the loop then finds nothing to reject.
bool isBlankName(const char* name) {
  for (const char* p = name; *p != 0; ++p) {
    if (std::strchr(" ,\t\r\n", *p) == nullptr) return false;
  }
  return true;
}

class BCScanMgrImpl : public BCScanMgr, public MsgBase {
 public:
  explicit BCScanMgrImpl(RTdata* data) : MsgBase("BCScanMgr", -1), data_(data) {}

  bool Step(qvNet* net) override {
    BCScanSource source;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (items_.empty()) return false;
      // The end of a pass takes a call of its own: with 3 items, three calls broadcast and return
      // true, and the fourth logs "BCScan Complete(3)", rewinds and returns false. The test is >=
      // because Unsubscribe may have shrunk the list below next_.
      if (next_ >= items_.size()) {
        next_ = 0;
        const int count = static_cast<int>(items_.size());
        Log(kLogMsg, "BCScan Complete(%d)", count);
        return false;
      }
      // Copied by value, because the item may be unsubscribed and freed once the mutex is
      // released.
      source = items_[next_++]->source;
    }
    broadcast(net, source);
    return true;
  }

  void Subscribe(const void* owner, const DeviceBlockRefSet& sources) override {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const DeviceBlockRef& ref : sources) {
      BCScanSource s;
      s.deviceAddress = ref.address;
      std::memcpy(s.commName, ref.commName, sizeof s.commName);
      std::memcpy(s.blockName, ref.blockName, sizeof s.blockName);
      // The names are copied as whole buffers, so the last byte is forced to zero to keep strcmp
      // within them.
      s.commName[sizeof s.commName - 1] = 0;
      s.blockName[sizeof s.blockName - 1] = 0;
      addOwner(owner, s);
    }
  }

  void Unsubscribe(const void* owner) override {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<CountedPtr<BCScanItem>> kept;
    for (CountedPtr<BCScanItem>& item : items_) {
      auto& o = item->owners;
      for (size_t i = 0; i < o.size(); ++i) {
        if (o[i] == owner) {
          o.erase(o.begin() + static_cast<std::ptrdiff_t>(i));
          // addOwner enters an owner once per item, so the first match is the only one.
          break;
        }
      }
      if (!o.empty()) kept.push_back(item);
    }
    items_.swap(kept);
  }

 private:
  void addOwner(const void* owner, const BCScanSource& s) {
    for (CountedPtr<BCScanItem>& item : items_) {
      if (item->source == s) {
        for (const void* o : item->owners) {
          if (o == owner) return;
        }
        item->owners.push_back(owner);
        return;
      }
    }
    CountedPtr<BCScanItem> item(new BCScanItem);
    item->source = s;
    item->owners.push_back(owner);
    items_.push_back(item);
  }

  // Reads the internal device's block of that name and sends it; never
  // waits for a reply (address 0 is a broadcast).
  void broadcast(qvNet* net, const BCScanSource& s) {
    if (isBlankName(s.blockName)) return;
    if (data_ == nullptr) {
      Log(kLogErr, "BCScan _rtdata == 0");
      return;
    }
    DefCord cord;
    cord.level = kCordBlock;
    // The value is read from the controller's own device, whatever comm the source names. The
    // source's address serves for the log texts and, like its comm name, for telling sources
    // apart.
    std::strcpy(cord.commName, "InternalComm");
    cord.deviceAddress = 0;
    copyString(cord.blockName, s.blockName, sizeof cord.blockName);
    std::memset(cord.deviceStamp, 0xFF, sizeof cord.deviceStamp);
    float value = 0;
    uint64_t time = 0;
    const RTStatus st = data_->GetBlkValue(value, time, cord);
    // The data interface reports success as kRtSuccessInternal; kRtOk is accepted as well. On an
    // error nothing is sent, and the source gets its next try in the following pass.
    if (st.code != kRtSuccessInternal && st.code != kRtOk) {
      Log(kLogW1, "BCScan-GetV Err(%s)(%d,%s)", st.text, s.deviceAddress, s.blockName);
      return;
    }
    RTStatus sent;
    if (!cmdBroadcastValue(sent, net, s.tag, value).IsOk()) {
      Log(kLogW1, "BCScan Err(%s)(%d,%s,%f)", sent.text, s.deviceAddress, s.blockName, static_cast<double>(value));
    }
  }

  RTdata* data_;
  std::mutex mutex_;
  std::vector<CountedPtr<BCScanItem>> items_;
  // Index of the item the next Step sends; guarded by mutex_ like the list itself.
  size_t next_ = 0;
};

}  // namespace

BCScanMgr* newBCScanMgr(RTdata* data) { return new BCScanMgrImpl(data); }
