#include "runtime/qvnet.h"

#include <chrono>
#include <thread>

namespace {
// Lets a slow device get ready for the next request on the line.
constexpr std::chrono::milliseconds kRequestPause{20};
}  // namespace

MBResult* qvNet::Transaction(uint8_t, const uint8_t*, int32_t, bool, int32_t) { return nullptr; }

MBResult* qvNet::Request(qvNet* net, uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                         int32_t timeoutMs) {
  std::this_thread::sleep_for(kRequestPause);
  if (net == nullptr) return nullptr;
  return net->Transaction(address, pdu, length, wait, timeoutMs);
}
