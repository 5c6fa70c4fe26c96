// The exchanges of a firmware flash with a device's boot loader that the
// runtime's flash job and the firmware loader both make: the erase with the
// time the boot loader takes for it, and page n of a HEX image (the ISP
// entry and the end of programming are each one call of DevISPintf). How a
// failed exchange is repeated belongs to each caller: it passes its
// FlashPolicy, and FlashAttempts counts the failures in a row against it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

class DevISPintf;
class HexFileReader;

// How a caller pauses (tests record the pauses instead of taking them).
using FlashWait = std::function<void(int32_t ms)>;
// Blocks the calling thread for ms.
void flashSleep(int32_t ms);

// A caller's repetition of failed exchanges and its pauses.
struct FlashPolicy {
  int32_t attempts = 5;          // failures in a row that give an exchange up
  int32_t retryWaitMs = 0;       // the pause before a failed exchange is tried again
  int32_t eraseSettleMs = 3000;  // the boot loader's time to erase before the first page
  FlashWait wait = flashSleep;
};

// What one attempt comes to under the policy.
enum class FlashTry {
  kDone,    // it went through; the failures in a row start again from none
  kAgain,   // it failed, fewer times in a row than the policy's attempts
  kGiveUp,  // the failure that reaches the policy's attempts
};

class FlashAttempts {
 public:
  explicit FlashAttempts(FlashPolicy policy) : policy_(std::move(policy)) {}

  // Counts one attempt's outcome.
  FlashTry Judge(bool ok);
  // The policy's pause before the next attempt when the last one failed;
  // none otherwise.
  void WaitToRetry() const;
  int32_t Failures() const { return failures_; }
  void Reset() { failures_ = 0; }
  const FlashPolicy& Policy() const { return policy_; }

 private:
  FlashPolicy policy_;
  int32_t failures_ = 0;
};

// The erase, then the policy's settle pause. An erase that failed is not
// waited for: its answer counts, pages over old ones would be a bad flash.
// Each answers false with the ISP interface's text.
bool flashErase(DevISPintf& isp, const FlashPolicy& policy, const char** errorText);
// Page n of the image (its bytes, address and size); a page of only 0xFF
// costs no transaction.
bool flashPage(DevISPintf& isp, HexFileReader& reader, int32_t page, const char** errorText);
