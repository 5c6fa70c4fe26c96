// MBResult: the outcome of one Modbus transaction, and the kinds made by
// the Modbus/TCP client. A result lives independently of the socket that
// made it.
#pragma once

#include <cstdint>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/pstream.h"

enum MBResultState : int32_t {
  kMBComplete = 1,
  kMBTimeOut = 2,
  kMBNetError = 3,
  kMBNotSent = 4,   // the port or connection failed to open, or the request did not go out
  kMBBadReply = 5,  // a reply came but is broken (CRC), or the request is too long
  // A line shared behind a server gateway had no turn for the request in
  // its time: it did not go out, and nothing is known of the unit.
  kMBLineBusy = 6,
};

constexpr int32_t kMBResultTag = 101;
constexpr int32_t kMBResultVersion = 100;

class MBResult {
 public:
  virtual ~MBResult() = default;
  // The received frame (null when there is none) and its byte count.
  virtual const uint8_t* GetFrame() = 0;
  virtual int32_t GetFrameLength() = 0;
  // Transaction id (bytes 0-1) and unit id (byte 6) of a Modbus/TCP reply.
  virtual int32_t GetTransactionId() = 0;
  virtual int32_t GetHeaderField() = 0;
  // The reply PDU: function code and data.
  virtual const uint8_t* GetPdu() = 0;
  virtual int32_t GetPduLength() = 0;
  virtual int32_t GetState() = 0;
  // Empty when complete.
  virtual const char* GetErrorText() = 0;
};

// A complete reply: a copy of the assembler holding it.
MBResult* newMBResultComplete(const ModbusRecieveBuffer& buffer);
// No reply in time: "TCPIP Network Time-out", state 2.
MBResult* newMBResultNetTimeout();
// A failed wait: whatever had arrived and the text (at most 1023
// characters), state 3.
MBResult* newMBResultNetError(const ModbusRecieveBuffer& buffer, const char* text);
// A text (at most 255 characters) and the state its creator gives.
MBResult* newMBResultError(const char* text, int32_t code);

// Writes the result as child record 101 version 100 of the writer:
// i32 frame length, then the frame bytes (length 0 without a frame).
void saveMBResult(MBResult* result, pStreamW& writer);
// Reads the next record of a memory stream (whatever its tag) as a saved
// result. A frame is taken only when 7 <= length <= 512, its bytes are
// there and its header's length field + 6 equals the length; anything else
// gives MBResultError "TimeOut" with state 2.
MBResult* loadMBResult(bStream* stream);
// The same for the child record at a parent reader's position.
MBResult* loadMBResult(pStreamR& parent);
