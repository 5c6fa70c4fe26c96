/*
 * Holds the defaults of qvNet and the static Request entry points, which pause before a request
 * goes to its transport. The pause is one atomic value shared by all transports of the process,
 * and a negative setting counts as none.
 */
#include "runtime/qvnet.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Lets a slow device get ready for the next request on the line.
std::atomic<int32_t> requestPauseMs{20};
}  // namespace

void qvNet::SetRequestPauseMs(int32_t ms) { requestPauseMs.store(ms < 0 ? 0 : ms); }

MBResult* qvNet::Transaction(uint8_t, const uint8_t*, int32_t, bool, int32_t) { return nullptr; }

// A transport that has no use for the expected reply length overrides Transaction alone, and sized
// requests still reach it here.
MBResult* qvNet::SizedTransaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs,
                                  int32_t /*replyPduLength*/) {
  return Transaction(address, pdu, length, wait, timeoutMs);
}

MBResult* qvNet::Request(qvNet* net, uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                         int32_t timeoutMs) {
  return Request(net, address, pdu, length, wait, timeoutMs, 0);
}

MBResult* qvNet::Request(qvNet* net, uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                         int32_t timeoutMs, int32_t replyPduLength) {
  const int32_t pause = requestPauseMs.load();
  // The calling thread sleeps here, before the transport is entered.
  if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  if (net == nullptr) return nullptr;
  if (replyPduLength <= 0) return net->Transaction(address, pdu, length, wait, timeoutMs);
  return net->SizedTransaction(address, pdu, length, wait, timeoutMs, replyPduLength);
}
