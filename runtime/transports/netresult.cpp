/*
 * Builds finished transaction results that hold their own bytes. The constructor copies frame and
 * PDU into vectors through copyOf, and the getters then read from those, so the caller may reuse
 * its buffers as soon as newMBResultCopied returns.
 */
#include "runtime/transports/netresult.h"

#include <new>
#include <vector>

#include "qvtoolslib/mbresult.h"

namespace {

std::vector<uint8_t> copyOf(const uint8_t* bytes, int32_t count) {
  // A negative count is expected: an empty gateway reply passes its length less one, -1, as the
  // PDU count and must end as an empty PDU.
  if (bytes == nullptr || count <= 0) return {};
  return std::vector<uint8_t>(bytes, bytes + count);
}

class MBResultCopied : public MBResult {
 public:
  MBResultCopied(const uint8_t* frame, int32_t frameCount, const uint8_t* pdu, int32_t pduCount, int32_t header)
      : frame_(copyOf(frame, frameCount)), pdu_(copyOf(pdu, pduCount)), header_(header) {}
  const uint8_t* GetFrame() override { return frame_.data(); }
  int32_t GetFrameLength() override { return static_cast<int32_t>(frame_.size()); }
  int32_t GetTransactionId() override { return 1; }
  int32_t GetHeaderField() override { return header_; }
  // For an empty PDU the pointer may or may not be null, so readers must go by the length.
  const uint8_t* GetPdu() override { return pdu_.data(); }
  int32_t GetPduLength() override { return static_cast<int32_t>(pdu_.size()); }
  int32_t GetState() override { return kMBComplete; }
  const char* GetErrorText() override { return ""; }

 private:
  std::vector<uint8_t> frame_, pdu_;
  int32_t header_;
};

}  // namespace

MBResult* newMBResultCopied(const uint8_t* frame, int32_t frameCount, const uint8_t* pdu, int32_t pduCount,
                            int32_t headerField) {
  return new (std::nothrow) MBResultCopied(frame, frameCount, pdu, pduCount, headerField);
}
