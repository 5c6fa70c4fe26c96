/*
 * Plays back scripted answers and records what was asked. The Queue methods append steps to
 * script_; Transaction takes them from the front, falls back to responder_, and turns the step
 * into a ScriptedResult. Two locks share the work: mutex_ guards the script and the records for
 * the length of one call, while line_ is held from Lock to Unlock and during a transaction. Where
 * both are needed, line_ is taken first.
 */
#include "testing/fakes/runtime/fakeqvnet.h"

#include <new>
#include <utility>

namespace {

class ScriptedResult : public MBResult {
 public:
  // Only a completed state gets a frame: address 5 with PDU 03 02 gives the frame 05 03 02, so
  // GetPdu points at the 03 and GetPduLength is 2. Any other state leaves the frame empty and both
  // pointers null. The text is cut to 255 characters.
  ScriptedResult(int32_t state, const std::vector<uint8_t>& pdu, const std::string& text, uint8_t address)
      : state_(state), text_(text.substr(0, 255)) {
    if (state == kMBComplete) {
      frame_.push_back(address);
      frame_.insert(frame_.end(), pdu.begin(), pdu.end());
    }
  }
  const uint8_t* GetFrame() override { return frame_.empty() ? nullptr : frame_.data(); }
  int32_t GetFrameLength() override { return static_cast<int32_t>(frame_.size()); }
  int32_t GetTransactionId() override { return 1; }
  int32_t GetHeaderField() override { return 0; }
  const uint8_t* GetPdu() override { return frame_.size() > 1 ? frame_.data() + 1 : nullptr; }
  int32_t GetPduLength() override { return frame_.empty() ? 0 : static_cast<int32_t>(frame_.size()) - 1; }
  int32_t GetState() override { return state_; }
  const char* GetErrorText() override { return text_.c_str(); }

 private:
  int32_t state_;
  std::vector<uint8_t> frame_;
  std::string text_;
};

}  // namespace

MBResult* newScriptedResult(int32_t state, const std::vector<uint8_t>& pdu, const std::string& text,
                            uint8_t address) {
  return new (std::nothrow) ScriptedResult(state, pdu, text, address);
}

void FakeQvNet::QueueReply(const std::vector<uint8_t>& pdu) {
  std::lock_guard<std::mutex> hold(mutex_);
  script_.push_back(Step{kMBComplete, pdu, ""});
}

void FakeQvNet::QueueFailure(int32_t state, const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  script_.push_back(Step{state, {}, text});
}

void FakeQvNet::QueueNoResult() {
  std::lock_guard<std::mutex> hold(mutex_);
  // State 0 marks the step for which Transaction returns null.
  script_.push_back(Step{0, {}, ""});
}

void FakeQvNet::SetResponder(Responder responder) {
  std::lock_guard<std::mutex> hold(mutex_);
  responder_ = std::move(responder);
}

void FakeQvNet::KeepRequests(bool keep) {
  std::lock_guard<std::mutex> hold(mutex_);
  keep_ = keep;
}

std::vector<FakeQvNet::Sent> FakeQvNet::Requests() {
  std::lock_guard<std::mutex> hold(mutex_);
  return sent_;
}

int FakeQvNet::LockCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return locks_;
}

int FakeQvNet::CloseCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return closes_;
}

FakeQvNet::Setup FakeQvNet::LastSettings() {
  std::lock_guard<std::mutex> hold(mutex_);
  return setup_;
}

MBResult* FakeQvNet::Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                                 int32_t timeoutMs) {
  // Recursive, so a thread that called Lock can still run transactions while other threads wait.
  // Taking mutex_ first would deadlock: a waiter would hold the mutex that the line's owner needs
  // for its own transaction.
  std::lock_guard<std::recursive_mutex> line(line_);
  std::lock_guard<std::mutex> hold(mutex_);
  Sent s;
  s.address = address;
  if (pdu != nullptr && length > 0) s.pdu.assign(pdu, pdu + length);
  s.wait = wait;
  s.timeoutMs = timeoutMs;
  lastRequest_.assign(1, address);
  lastRequest_.insert(lastRequest_.end(), s.pdu.begin(), s.pdu.end());
  // Stands when the script is empty and no responder gives a PDU. An empty PDU from QueueReply is
  // different: it completes, with a frame of the address alone.
  Step step{kMBTimeOut, {}, "Time-out: no scripted reply"};
  if (!script_.empty()) {
    step = script_.front();
    script_.pop_front();
  } else if (responder_) {
    // mutex_ is not recursive, so a responder must not call back into methods of this net that
    // take it.
    std::vector<uint8_t> reply = responder_(address, s.pdu);
    if (!reply.empty()) step = Step{kMBComplete, std::move(reply), ""};
  }
  // Comes after the responder call, because the move empties s.pdu.
  if (keep_) sent_.push_back(std::move(s));
  // Cleared before the early return, so a failed transaction never leaves an older reply to be
  // read.
  lastResponse_.clear();
  if (step.state == 0) return nullptr;
  if (step.state == kMBComplete) {
    lastResponse_.assign(1, address);
    lastResponse_.insert(lastResponse_.end(), step.pdu.begin(), step.pdu.end());
  }
  return newScriptedResult(step.state, step.pdu, step.text, address);
}

const uint8_t* FakeQvNet::GetLastRequest(int32_t& length) {
  std::lock_guard<std::mutex> hold(mutex_);
  length = static_cast<int32_t>(lastRequest_.size());
  // The pointer goes into the member vector and holds only until the next Transaction rewrites it.
  return lastRequest_.empty() ? nullptr : lastRequest_.data();
}

const uint8_t* FakeQvNet::GetLastResponse(int32_t& length) {
  std::lock_guard<std::mutex> hold(mutex_);
  length = static_cast<int32_t>(lastResponse_.size());
  return lastResponse_.empty() ? nullptr : lastResponse_.data();
}

void FakeQvNet::Close() {
  std::lock_guard<std::mutex> hold(mutex_);
  ++closes_;
}

void FakeQvNet::Lock() {
  line_.lock();
  // Counted once the line is held, so a thread still waiting is not in LockCount.
  std::lock_guard<std::mutex> hold(mutex_);
  ++locks_;
}

void FakeQvNet::Unlock() { line_.unlock(); }

void FakeQvNet::SetServer(const qvNetSettings& settings) {
  // A std::string must not be built from a null pointer, so null settings become empty texts.
  auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
  std::lock_guard<std::mutex> hold(mutex_);
  const int calls = setup_.calls + 1;
  setup_ = Setup{text(settings.name), text(settings.user), text(settings.password), text(settings.id),
                 settings.number, settings.timeoutMs, settings.deviceMode, calls};
}
