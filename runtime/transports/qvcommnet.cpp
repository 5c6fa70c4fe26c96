/*
 * Decides for each request whether it may pass to the wrapped transport or is refused because a
 * job owns its device address.
 */
#include "runtime/transports/qvcommnet.h"

#include "qvtoolslib/mbresult.h"
#include "runtime/commands/qvcommandframe.h"

MBResult* qvCommNet::SizedTransaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                                      int32_t timeoutMs, int32_t replyPduLength) {
  const bool upload = isCommandFrame(pdu, length, QVCommand::kProgramUpload);
  // The address is widened before comparing: a byte never reaches 9999, so without an owner
  // nothing is refused.
  if (static_cast<int32_t>(address) != owner_.load() || upload) {
    if (replyPduLength <= 0) return inner_->Transaction(address, pdu, length, wait, timeoutMs);
    return inner_->SizedTransaction(address, pdu, length, wait, timeoutMs, replyPduLength);
  }
  return newMBResultError("Busy uploading program or flashing firmware", 2);
}
