#include "runtime/device/mbwritemgr.h"

#include <memory>
#include <mutex>
#include <new>

#include "qvtoolslib/clock.h"
#include "qvtoolslib/mbmessage.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/timeutil.h"
#include "runtime/commands/mbresponse.h"
#include "runtime/qvnet.h"

namespace {

constexpr const char* kWriteFailedText = "Modbus Write response error.";

struct MBWriteItem : MBPointItem {
  int32_t value = kMBWriteNoValue;
  bool written = false;
  uint64_t writeTime = 0;
  // Counts the values given, so that a write confirmed after a newer value
  // came does not mark that newer one written.
  uint32_t generation = 0;

  MBWriteItem(const MBPointKey& k, uint64_t now)
      : MBPointItem(k, now), writeTime(fileTimeSubSecs(now, kMBHoldOffStartSeconds)) {}
};

struct WriteVisit : MBPointVisit {
  int32_t value = kMBWriteNoValue;
  uint32_t generation = 0;
};

constexpr MBPointLogTexts kWriteLogTexts = {"MBWrite Complete(%d)", "MBWrite %s CommErr:%s", "MBWrite %s Error:%s"};

// The 16 bits that go out: a coil is switched on by 0xFF00 for any value
// other than 0 (standard devices take only these two values), off by
// 0x0000; a register takes the value itself.
uint16_t wireValue(int32_t functionCode, int32_t value) {
  if (functionCode == kMBWriteSingleCoil) return value != 0 ? kMBCoilOn : kMBCoilOff;
  return static_cast<uint16_t>(value);
}

// The echo of a single write carries the register and the value sent.
bool echoConfirms(MBResult* result, int32_t functionCode, uint16_t reg, uint16_t sent) {
  const auto value = static_cast<int16_t>(sent);
  if (functionCode == 5) return MBWriteCoilRegResponse(result, reg, value).IsOk();
  if (functionCode == 6) return MBWriteSingleRegResponse(result, reg, value).IsOk();
  // Other functions have no echo to compare, but a transaction that failed
  // is no write.
  return result != nullptr && result->GetState() == kMBComplete;
}

class MBWriteMgrImpl : public MBWriteMgr, public MsgBase {
 public:
  MBWriteMgrImpl() : MsgBase("MBWriteMgr", -1) {}

  bool Step(qvNet* net) override;
  void Subscribe(int32_t owner, const MBPointKey& key) override;
  void Unsubscribe(int32_t owner) override;
  bool SetValue(int32_t value, const MBPointKey& key) override;
  bool GetState(bool& written, uint64_t& writeTime, const MBPointKey& key) override;

 private:
  MBPointNext takeNext(WriteVisit& visit, int32_t& count);
  void write(qvNet* net, WriteVisit& visit);
  void settle(WriteVisit& visit, bool confirmed);

  std::mutex mutex_;
  MBPointList<MBWriteItem> items_;
  size_t next_ = 0;
  int32_t remaining_ = 9999;
};

MBPointNext MBWriteMgrImpl::takeNext(WriteVisit& visit, int32_t& count) {
  std::lock_guard<std::mutex> g(mutex_);
  const int32_t n = static_cast<int32_t>(items_.Size());
  count = n;
  if (n == 0) return MBPointNext::Nothing;
  if (remaining_ > n) remaining_ = n;
  while (remaining_ > 0) {
    if (next_ >= items_.Size()) next_ = 0;
    MBWriteItem& item = items_.At(next_++);
    --remaining_;
    if (item.written) continue;
    visit.Take(item, theClock().UtcNow());
    visit.value = item.value;
    visit.generation = item.generation;
    return MBPointNext::Visit;
  }
  remaining_ = n;  // no pending item left in this pass
  return MBPointNext::PassEnded;
}

bool MBWriteMgrImpl::Step(qvNet* net) {
  WriteVisit visit;
  int32_t count = 0;
  const MBPointNext next = takeNext(visit, count);
  if (next == MBPointNext::Visit) write(net, visit);
  return mbPointStepEnd(*this, kWriteLogTexts, next, count, visit);
}

// The transaction runs without the mutex; the item may be gone or have a
// newer value after it.
void MBWriteMgrImpl::write(qvNet* net, WriteVisit& visit) {
  if (visit.value == kMBWriteNoValue) return;  // nothing to write yet
  if (visit.AnswerHeldOff()) return;
  const auto reg = static_cast<uint16_t>(visit.key.reg - 1);
  const uint16_t sent = wireValue(visit.key.functionCode, visit.value);
  // Every write point goes out in the single-write shape, whatever its code.
  const MBPdu pdu = mbWriteSingleRequest(static_cast<uint8_t>(visit.key.functionCode), reg, sent);
  std::unique_ptr<MBResult> result(qvNet::Request(net, static_cast<uint8_t>(visit.key.deviceAddress), pdu.data(),
                                                  static_cast<int32_t>(pdu.size()), true, 0));
  bool confirmed = false;
  if (result && result->GetState() == kMBTimeOut)
    visit.TimedOut(result->GetErrorText());
  else
    confirmed = echoConfirms(result.get(), visit.key.functionCode, reg, sent);
  settle(visit, confirmed);
}

void MBWriteMgrImpl::settle(WriteVisit& visit, bool confirmed) {
  std::lock_guard<std::mutex> g(mutex_);
  const uint64_t now = theClock().UtcNow();
  MBWriteItem* item = items_.Settle(visit, confirmed, now);
  if (item == nullptr) return;
  if (confirmed) {
    item->writeTime = now;
    item->written = item->generation == visit.generation;
  }
  visit.Settle(*item, confirmed, kWriteFailedText);
}

void MBWriteMgrImpl::Subscribe(int32_t owner, const MBPointKey& key) {
  const uint64_t now = theClock().UtcNow();
  std::lock_guard<std::mutex> g(mutex_);
  items_.Subscribe(owner, key, now);
}

void MBWriteMgrImpl::Unsubscribe(int32_t owner) {
  std::lock_guard<std::mutex> g(mutex_);
  items_.Unsubscribe(owner);
}

bool MBWriteMgrImpl::SetValue(int32_t value, const MBPointKey& key) {
  std::lock_guard<std::mutex> g(mutex_);
  MBWriteItem* item = items_.Find(key);
  if (item == nullptr) return false;
  item->value = static_cast<int16_t>(value);
  item->written = false;
  ++item->generation;
  return true;
}

bool MBWriteMgrImpl::GetState(bool& written, uint64_t& writeTime, const MBPointKey& key) {
  std::lock_guard<std::mutex> g(mutex_);
  const MBWriteItem* item = items_.Find(key);
  if (item == nullptr) return false;
  written = item->written;
  writeTime = item->writeTime;
  return true;
}

}  // namespace

MBWriteMgr* newMBWriteMgr() { return new (std::nothrow) MBWriteMgrImpl(); }
