/*
 * Reads subscribed Modbus points in turn, at most one per Step, and keeps their latest values.
 * Step copies the next item into a Visit under the mutex, runs the transaction without it, then
 * locks again to store the outcome. Subscriptions change the same list under that mutex, so an
 * item may vanish between the two. GetValue answers from the stored values and never uses the
 * line.
 */
#include "runtime/device/mbscanmgr.h"

#include <memory>
#include <mutex>
#include <new>

#include "qvtoolslib/clock.h"
#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/qvnet.h"

namespace {

constexpr const char* kReadFailedText = "Modbus Read response error.";

struct MBScanItem : MBPointItem {
  MBPdu request;
  int32_t value = 0;
  // Starts at the creation time, so a point not yet read shows value 0 with that time.
  uint64_t valueTime = 0;

  // The point's one register (or bit) at register - 1.
  MBScanItem(const MBPointKey& k, uint64_t now)
      : MBPointItem(k, now),
        request(mbReadRequest(static_cast<uint8_t>(k.functionCode), static_cast<uint16_t>(k.reg - 1), 1)),
        valueTime(now) {}
};

// The value of a reply through its checked verdict: a coil or discrete
// input reads 0 or 1; a reply too short for one point fails.
bool checkedValue(MBResult* result, int32_t functionCode, uint16_t& value) {
  std::unique_ptr<MBResponse> verdict;
  // The function code picks the reply's parser; a code other than 1, 2 or 4 is read as holding
  // registers.
  switch (functionCode) {
    case 1:
      verdict = std::make_unique<MBReadCoilRegResponse>(result);
      break;
    case 2:
      verdict = std::make_unique<MBReadDiscreteRegResponse>(result);
      break;
    case 4:
      verdict = std::make_unique<MBReadInputRegResponse>(result);
      break;
    default:
      verdict = std::make_unique<MBReadHoldingRegResponse>(result);
      break;
  }
  if (!verdict->IsOk()) return false;
  value = verdict->GetValue(0);
  return true;
}

// Carries its own copy of the request, because the item may be removed during the transaction.
struct Visit : MBPointVisit {
  MBPdu request;
};

constexpr MBPointLogTexts kLogTexts = {"MBScan Complete(%d)", "MB Scan %s CommError:%s", "MB Scan %s Error:%s"};

class MBScanMgrImpl : public MBScanMgr, public MsgBase {
 public:
  MBScanMgrImpl() : MsgBase("MBScanMgr", -1) {}

  bool Step(qvNet* net) override;
  void Subscribe(int32_t owner, const MBPointKey& key) override;
  void SubscribeSet(int32_t owner, const MBSourceSet& sources) override;
  void Unsubscribe(int32_t owner) override;
  bool GetValue(const MBPointKey& key, int32_t& value, uint64_t& time) override;

 private:
  MBPointNext takeNext(Visit& visit, int32_t& count);
  void read(qvNet* net, Visit& visit);
  void settle(Visit& visit, bool good, uint16_t value);

  std::mutex mutex_;
  MBPointList<MBScanItem> items_;
  size_t next_ = 0;
  // More than a list is likely to hold: the first takeNext that finds items cuts it to their
  // number.
  int32_t remaining_ = 9999;
};

// With 3 items, three calls each return a visit, and the fourth returns PassEnded and reloads the
// count. An empty list returns Nothing and leaves the count alone.
MBPointNext MBScanMgrImpl::takeNext(Visit& visit, int32_t& count) {
  std::lock_guard<std::mutex> g(mutex_);
  const int32_t n = static_cast<int32_t>(items_.Size());
  count = n;
  if (n == 0) return MBPointNext::Nothing;
  if (remaining_ <= 0) {
    remaining_ = n;  // the next call starts the next pass
    return MBPointNext::PassEnded;
  }
  // The count is only ever cut here, so items added during a pass don't lengthen it.
  if (remaining_ > n) remaining_ = n;  // items were removed
  // Wraps after the last item, and also when removals have left the position past the end.
  if (next_ >= items_.Size()) next_ = 0;
  MBScanItem& item = items_.At(next_++);
  --remaining_;
  visit.Take(item, theClock().UtcNow());
  visit.request = item.request;
  return MBPointNext::Visit;
}

bool MBScanMgrImpl::Step(qvNet* net) {
  Visit visit;
  int32_t count = 0;
  const MBPointNext next = takeNext(visit, count);
  if (next == MBPointNext::Visit) read(net, visit);
  return mbPointStepEnd(*this, kLogTexts, next, count, visit);
}

// The transaction runs without the mutex; the item may be gone after it.
void MBScanMgrImpl::read(qvNet* net, Visit& visit) {
  // A held-off point is answered without a transaction, and its item is left as it is.
  if (visit.AnswerHeldOff()) return;
  std::unique_ptr<MBResult> result(
      qvNet::Request(net, static_cast<uint8_t>(visit.key.deviceAddress), visit.request.data(),
                     static_cast<int32_t>(visit.request.size()), true, 0));
  uint16_t value = 0;
  bool good = false;
  if (result && result->GetState() == kMBTimeOut)
    visit.TimedOut(result->GetErrorText());
  else
    good = checkedValue(result.get(), visit.key.functionCode, value);
  settle(visit, good, value);
}

void MBScanMgrImpl::settle(Visit& visit, bool good, uint16_t value) {
  std::lock_guard<std::mutex> g(mutex_);
  const uint64_t now = theClock().UtcNow();
  MBScanItem* item = items_.Settle(visit, good, now);
  // Without an item there is nowhere to store the outcome, and the visit keeps what read gave it.
  if (item == nullptr) return;
  // A failed read keeps the last good value and its time, so the time shows how old the value is.
  if (good) {
    item->value = value;
    item->valueTime = now;
  }
  visit.Settle(*item, good, kReadFailedText);
}

void MBScanMgrImpl::Subscribe(int32_t owner, const MBPointKey& key) {
  const uint64_t now = theClock().UtcNow();
  std::lock_guard<std::mutex> g(mutex_);
  items_.Subscribe(owner, key, now);
}

// The mutex is taken anew for each source, so a Step may run between two of them.
void MBScanMgrImpl::SubscribeSet(int32_t owner, const MBSourceSet& sources) {
  for (const MBSourceRec& source : sources) Subscribe(owner, MBPointKey(source));
}

void MBScanMgrImpl::Unsubscribe(int32_t owner) {
  std::lock_guard<std::mutex> g(mutex_);
  items_.Unsubscribe(owner);
}

// True means that the point is subscribed, not that it has been read. When false, the caller's
// value and time are unchanged.
bool MBScanMgrImpl::GetValue(const MBPointKey& key, int32_t& value, uint64_t& time) {
  std::lock_guard<std::mutex> g(mutex_);
  const MBScanItem* item = items_.Find(key);
  if (item == nullptr) return false;
  value = item->value;
  time = item->valueTime;
  return true;
}

}  // namespace

// Returns null when the allocation fails.
MBScanMgr* newMBScanMgr() { return new (std::nothrow) MBScanMgrImpl(); }
