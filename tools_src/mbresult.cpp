/*
 * Wraps the outcome of a Modbus exchange, be it a complete frame, a timeout or an error, in result
 * objects with one interface, and saves and loads them. Results hold their own copies of the frame
 * and text they are given, so the pointers they return are good only while they live. Saving
 * writes just the frame bytes; loading feeds them through ModbusRecieveBuffer again and accepts
 * them only as one complete frame.
 */
#include "qvtoolslib/mbresult.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "qvtoolslib/textutil.h"

namespace {

class MBResultComplete : public MBResult {
 public:
  explicit MBResultComplete(const ModbusRecieveBuffer& b) : buffer_(b) {}
  const uint8_t* GetFrame() override { return buffer_.Frame(); }
  int32_t GetFrameLength() override { return buffer_.Count(); }
  int32_t GetTransactionId() override { return buffer_.TransactionId(); }
  int32_t GetHeaderField() override { return buffer_.UnitId(); }
  const uint8_t* GetPdu() override { return buffer_.Pdu(); }
  int32_t GetPduLength() override { return buffer_.PduLength(); }
  int32_t GetState() override { return kMBComplete; }
  const char* GetErrorText() override { return ""; }

 private:
  ModbusRecieveBuffer buffer_;
};

// The frameless kinds share their empty accessors.
class MBResultNoFrame : public MBResult {
 public:
  const uint8_t* GetFrame() override { return nullptr; }
  int32_t GetFrameLength() override { return 0; }
  int32_t GetTransactionId() override { return 0; }
  int32_t GetHeaderField() override { return 0; }
  const uint8_t* GetPdu() override { return nullptr; }
  int32_t GetPduLength() override { return 0; }
};

class MBResultNetTimeout : public MBResultNoFrame {
 public:
  int32_t GetState() override { return kMBTimeOut; }
  const char* GetErrorText() override { return "TCPIP Network Time-out"; }
};

// Offers the raw bytes received so far, while transaction id, header field and PDU stay at the
// empty values of the base.
class MBResultNetError : public MBResultNoFrame {
 public:
  MBResultNetError(const ModbusRecieveBuffer& b, const char* text) : buffer_(b) {
    copyString(text_, text, sizeof text_);
  }
  const uint8_t* GetFrame() override { return buffer_.Frame(); }
  int32_t GetFrameLength() override { return buffer_.Count(); }
  int32_t GetState() override { return kMBNetError; }
  const char* GetErrorText() override { return text_; }

 private:
  ModbusRecieveBuffer buffer_;
  char text_[1024];
};

class MBResultError : public MBResultNoFrame {
 public:
  MBResultError(const char* text, int32_t code) : code_(code) {
    copyString(text_, text, sizeof text_);
  }
  int32_t GetState() override { return code_; }
  const char* GetErrorText() override { return text_; }

 private:
  char text_[256];
  int32_t code_;
};

// The body of a saved result; a frame that does not hold together becomes
// the "TimeOut" error.
MBResult* loadBody(pStreamR& r) {
  int32_t n = 0;
  r.ReadInt(n);
  // A result saved without a frame has n = 0 and so comes back as this error too, whatever its
  // state was.
  if (n < kMBHeaderSize || n > kMBFrameSize || r.Remaining() < n) return newMBResultError("TimeOut", kMBTimeOut);
  ModbusRecieveBuffer b;
  r.ReadBytes(b.WritePosition(), kMBHeaderSize);
  // The length field counts from byte 6 on, so the frame size is its value plus 6: a 5-byte PDU
  // has length 6 and n = 12. Checked before the body is read, so that the saved size and the
  // header agree on how much follows.
  if (!b.Add(kMBHeaderSize) || b.LengthField() + 6 != n) return newMBResultError("TimeOut", kMBTimeOut);
  // With a length field of 1 the header alone is the frame and nothing is left to read.
  if (n > kMBHeaderSize) {
    r.ReadBytes(b.WritePosition(), n - kMBHeaderSize);
    b.Add(n - kMBHeaderSize);
  }
  if (!b.IsComplete()) return newMBResultError("TimeOut", kMBTimeOut);
  return newMBResultComplete(b);
}

}  // namespace

// The result copies the buffer, so the caller may reuse its own at once.
MBResult* newMBResultComplete(const ModbusRecieveBuffer& buffer) {
  return new (std::nothrow) MBResultComplete(buffer);
}

MBResult* newMBResultNetTimeout() { return new (std::nothrow) MBResultNetTimeout(); }

MBResult* newMBResultNetError(const ModbusRecieveBuffer& buffer, const char* text) {
  return new (std::nothrow) MBResultNetError(buffer, text);
}

MBResult* newMBResultError(const char* text, int32_t code) { return new (std::nothrow) MBResultError(text, code); }

// result must not be null. Its state and error text are not written.
void saveMBResult(MBResult* result, pStreamW& writer) {
  pStreamWChild child(writer, kMBResultTag, kMBResultVersion);
  const uint8_t* frame = result->GetFrame();
  // A null frame or a length of 0 is stored as the count 0 with no bytes behind it.
  const int32_t n = frame != nullptr && result->GetFrameLength() > 0 ? result->GetFrameLength() : 0;
  child.PutInt(n);
  if (n > 0) child.Write(frame, n);
}

MBResult* loadMBResult(bStream* stream) {
  pStreamR r(stream);
  return loadBody(r);
}

// For a result nested in a larger stream: the body is read through a reader opened on parent.
MBResult* loadMBResult(pStreamR& parent) {
  pStreamR r(parent);
  return loadBody(r);
}
