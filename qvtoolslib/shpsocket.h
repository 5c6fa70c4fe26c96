// SHPSocket: a TCP connection that exchanges SHP frames, delivering
// received frames to an SHPReceiver as they arrive or as an SHPResult to a
// caller that waits.
#pragma once

#include <cstdint>
#include <functional>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/tcpsocket.h"

// The receiving side of the socket's users; called on the receive thread.
class SHPReceiver {
 public:
  virtual ~SHPReceiver() = default;
  virtual void Received(uint32_t type, const uint8_t* payload, int32_t length) = 0;
  // While a frame of length payload bytes comes in, the bytes [from, to)
  // of its payload have arrived (from 0 for the first ones); the same bytes
  // reach Received once the frame is whole. A receiver may start its work
  // on them here.
  virtual void Arriving(uint32_t type, const uint8_t* payload, int32_t from, int32_t to, int32_t length) {
    (void)type;
    (void)payload;
    (void)from;
    (void)to;
    (void)length;
  }
  virtual void ReceiveError(const char* text) = 0;
  // Once per reception run: the connection ended, failed, was closed or
  // delivered an error frame (type 2).
  virtual void Closed() = 0;
};

// SHPResult states.
enum SHPResultState : int32_t {
  kSHPComplete = 1,
  kSHPTimeOut = 2,
  kSHPFailed = 3,
};

// The outcome of one synchronous exchange; its Blob view is the payload
// (null and 0 for an error).
class SHPResult : public Blob {
 public:
  virtual uint32_t GetType() = 0;
  virtual int32_t GetLength() = 0;
  virtual int32_t GetState() = 0;
  virtual const char* GetErrorText() = 0;
};

class SHPSocket {
 public:
  virtual ~SHPSocket() = default;
  // Sends one frame: header with the type and length, then length payload
  // bytes. A length outside 0..2,000,000 is refused.
  virtual bool Send(uint32_t type, const void* payload, int32_t length, char* errorText, int32_t size) = 0;
  // Sends the bytes as they are.
  virtual bool SendRaw(const void* bytes, int32_t count, char* errorText, int32_t size) = 0;
  // Starts asynchronous reception into the receiver.
  virtual void Listen(SHPReceiver* receiver) = 0;
  virtual void Close() = 0;
  // Waits for one frame; a new result owned by the caller.
  virtual SHPResult* Result(int32_t timeoutMs) = 0;
  // While listening, a caller that waits for a reply may read it on its
  // own thread, the frames going to the receiver as from the receive
  // thread (TcpSocket::HoldReading, PumpFrame, ReleaseReading: the
  // statuses are the transport's). A socket that cannot holds nothing.
  virtual bool HoldReading() { return false; }
  virtual int32_t PumpFrame(int32_t timeoutMs) {
    (void)timeoutMs;
    return kTcpReceiveError;
  }
  virtual void ReleaseReading() {}
  // Sends one frame of length payload bytes that ready(from, n) finishes
  // piece by piece (the bytes [from, from + n), in order) just before they
  // go: a long payload goes in two pieces, so that the peer works on the
  // first while the second is readied. A piece that cannot be readied
  // still goes, so the frame stays whole on the wire, and the send fails
  // with errorText.
  // (The base sends the frame whole once ready ran over all of it.)
  virtual bool SendReadied(uint32_t type, uint8_t* payload, int32_t length,
                           const std::function<bool(int32_t from, int32_t n)>& ready, char* errorText, int32_t size);
};

// The text of a send whose payload could not be readied.
inline constexpr const char* kSHPNotReadied = "The payload could not be readied";

// Connects to host:port within 2000 ms. Null on failure with
// "(%s:%d) %s" (host, port, reason) in errorText (size bytes).
SHPSocket* connectSHPSocket(const char* host, int32_t port, char* errorText, int32_t size);
// A socket owning the transport; null when memory runs out.
SHPSocket* newSHPSocket(const CountedPtr<TcpSocket>& transport);
// A failed result with its state and text (at most 1023 characters).
SHPResult* newSHPTransResultError(int32_t code, const char* text);
