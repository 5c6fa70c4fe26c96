#include "runtime/transports/qvcommnet.h"

#include "qvtoolslib/mbresult.h"

MBResult* qvCommNet::Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                                 int32_t timeoutMs) {
  const bool upload = length >= 2 && pdu[0] == 0x46 && pdu[1] == 0x06;
  if (static_cast<int32_t>(address) != owner_.load() || upload) {
    return inner_->Transaction(address, pdu, length, wait, timeoutMs);
  }
  return newMBResultError("Busy uploading program or flashing firmware", 2);
}
