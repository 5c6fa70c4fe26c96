// FakeQvNet: a scripted transport for tests of everything that talks to
// devices through qvNet. Each transaction takes the next scripted step - a
// reply PDU (state 1), a failure (states 2 to 5 with a text) or no result -
// and every request is recorded. With the script used up it asks the
// responder, when one is set, else answers a time-out. Written from the transport interface alone; safe to drive from
// a worker thread while the test scripts and reads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qvtoolslib/mbresult.h"
#include "runtime/qvnet.h"

// A result as a transport hands it out: state, reply PDU (with the device
// address in front as the frame) and text.
MBResult* newScriptedResult(int32_t state, const std::vector<uint8_t>& pdu, const std::string& text,
                            uint8_t address = 0);

class FakeQvNet : public qvNet {
 public:
  struct Sent {
    uint8_t address = 0;
    std::vector<uint8_t> pdu;
    bool wait = false;
    int32_t timeoutMs = 0;
  };

  explicit FakeQvNet(std::string name = "FakeNet") : name_(std::move(name)) {}

  void QueueReply(const std::vector<uint8_t>& pdu);
  void QueueFailure(int32_t state, const std::string& text);
  void QueueNoResult();
  // Answers every request once the script is used up: the reply PDU to a
  // request PDU, or an empty one for a time-out. Called with the net's
  // lock held.
  using Responder = std::function<std::vector<uint8_t>(uint8_t address, const std::vector<uint8_t>& pdu)>;
  void SetResponder(Responder responder);
  // false: requests are no longer kept (long runs).
  void KeepRequests(bool keep);

  std::vector<Sent> Requests();
  int LockCount();
  int CloseCount();
  // A copy of what the last SetServer was given, and how often it was called.
  struct Setup {
    std::string name, user, password, id;
    int32_t number = 0, timeoutMs = 0, deviceMode = 0;
    int calls = 0;
  };
  Setup LastSettings();

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs) override;
  const uint8_t* GetLastRequest(int32_t& length) override;
  const uint8_t* GetLastResponse(int32_t& length) override;
  void Close() override;
  void Lock() override;
  void Unlock() override;
  const char* GetName() override { return name_.c_str(); }
  void SetServer(const qvNetSettings& settings) override;

 private:
  struct Step {
    int32_t state = kMBComplete;  // 0: no result
    std::vector<uint8_t> pdu;
    std::string text;
  };

  std::mutex mutex_;
  std::recursive_mutex line_;  // what Lock and Unlock hold
  std::deque<Step> script_;
  Responder responder_;
  bool keep_ = true;
  std::vector<Sent> sent_;
  std::vector<uint8_t> lastRequest_, lastResponse_;
  int locks_ = 0;
  int closes_ = 0;
  Setup setup_;
  const std::string name_;
};
