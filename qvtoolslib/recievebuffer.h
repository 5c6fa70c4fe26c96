// RecieveBuffer: a receive-frame assembler driven by the TCP socket's
// receive loop. The loop asks how many bytes the frame still wants, reads at
// most that many into WritePosition and accounts for them with Add, so a
// read never crosses into the next frame.
#pragma once

#include <cstdint>

class RecieveBuffer {
 public:
  virtual ~RecieveBuffer() = default;
  // Forgets the partial frame (state 0, count 0).
  virtual void Reset() = 0;
  virtual const char* GetErrorText() = 0;
  // A whole frame is present.
  virtual bool IsComplete() = 0;
  // Where the next received bytes go.
  virtual uint8_t* WritePosition() = 0;
  // How many bytes the next read may deliver at most.
  virtual int32_t BytesWanted() = 0;
  // Accounts for n bytes just stored at WritePosition; false on a protocol
  // error (text in GetErrorText). n must lie within 0..BytesWanted().
  virtual bool Add(int32_t n) = 0;
};

// Assembler states shared by the Modbus/TCP and SHP assemblers.
enum RecieveState : int32_t {
  kRecieveEmpty = 0,
  kRecieveHeader = 1,
  kRecieveBody = 2,
  kRecieveComplete = 3,
};
