// The exchanges a flash shares and its count of failed attempts.
#include "runtime/flashexchange.h"

#include <chrono>
#include <thread>

#include "runtime/devisp.h"
#include "runtime/hexfile.h"

void flashSleep(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

FlashTry FlashAttempts::Judge(bool ok) {
  if (ok) {
    failures_ = 0;
    return FlashTry::kDone;
  }
  // With attempts at 3, two failures in a row answer kAgain and the third kGiveUp; giving up
  // leaves the count standing, and only a success clears it here.
  return ++failures_ >= policy_.attempts ? FlashTry::kGiveUp : FlashTry::kAgain;
}

// After a success Judge has set the count to 0, so the next exchange starts without a wait.
void FlashAttempts::WaitToRetry() const {
  if (failures_ > 0) policy_.wait(policy_.retryWaitMs);
}

bool flashErase(DevISPintf& isp, const FlashPolicy& policy, const char** errorText) {
  if (!isp.EraseFlash(errorText)) return false;
  policy.wait(policy.eraseSettleMs);
  return true;
}

bool flashPage(DevISPintf& isp, HexFileReader& reader, int32_t page, const char** errorText) {
  return isp.SendProgPage(reader.GetPage(page), reader.GetPageAddress(page), reader.GetPageSize(page), errorText);
}
