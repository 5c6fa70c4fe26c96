// TcpSocket: a connected TCP socket that sends bytes on the caller's thread
// and assembles received frames either on the thread of a caller that waits
// for one (Receive) or on a receive thread of its own for an asynchronous
// receiver (Listen). Framing is the business of the RecieveBuffer it is
// given: the buffer is never handed bytes past the frame in progress (the
// socket keeps those for the next frame).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "qvtoolslib/recievebuffer.h"
#include "qvtoolslib/sockevent.h"
#include "qvtoolslib/tcpaddress.h"

constexpr int32_t kTcpTextSize = 256;
// How long a send may wait for the peer to take every byte.
constexpr int32_t kTcpSendDeadlineMs = 10000;

// Status of TcpSocket::Receive.
enum TcpReceiveStatus : int32_t {
  kTcpFrameComplete = 0,
  kTcpTimeOut = 1,
  kTcpConnectionClosed = 2,
  kTcpConnectionReset = 3,
  kTcpReceiveError = 4,
};

// The socket owner's side of the receive thread. The callbacks run on the
// receive thread; an owner never deletes the socket from inside them.
class TcpReceiver {
 public:
  virtual ~TcpReceiver() = default;
  // Called before every read; false ends the receive thread.
  virtual bool ReadyToReceive(SockEvent& stop) = 0;
  // The buffer holds a complete frame.
  virtual void FrameReceived() = 0;
  // A read added bytes to a frame that is not yet complete.
  virtual void FrameProgress() {}
  // code 3: the peer reset the connection; 4: any other receive or framing
  // error.
  virtual void ReceiveError(int32_t code, const char* text) = 0;
  // The receive thread is ending.
  virtual void Closed() = 0;
};

class TcpSocket {
 public:
  virtual ~TcpSocket() = default;
  // Sends every byte, waiting for the peer up to the send deadline; false
  // with "Send failed with error %d\n" in errorText (size bytes).
  virtual bool Send(const void* bytes, int32_t count, char* errorText, int32_t size) = 0;
  // Sends a header and a body as one message, without joining them first;
  // otherwise as Send.
  virtual bool SendFrame(const void* header, int32_t headerCount, const void* body, int32_t bodyCount,
                         char* errorText, int32_t size) = 0;
  // Makes the buffer current and resets it; a new receiver, or a thread
  // that has ended, restarts the receive thread.
  virtual void Listen(RecieveBuffer* buffer, TcpReceiver* receiver) = 0;
  // Stops the receive thread and forgets the receiver; the connection stays
  // open until the socket is deleted.
  virtual void Close() = 0;
  // Waits for one complete frame in buffer, reading on the caller's thread;
  // a receive thread still running is stopped first and its receiver
  // forgotten. A TcpReceiveStatus, with its text in *outText (kept in the
  // socket until the next call).
  virtual int32_t Receive(RecieveBuffer* buffer, int32_t timeoutMs, const char** outText) = 0;

  // A caller that sends a request and waits for its reply reads the reply
  // itself instead of waiting for the receive thread to hand it over. Hold
  // makes the calling thread the only reader (the receive thread stands
  // aside meanwhile, keeping its place, and stays aside while callers keep
  // coming) and hands the receiver the whole frames already there, kept or
  // in the socket; false when no receive thread runs (then nothing is
  // held). Pump reads in the thread's stead until one more frame went to
  // the receiver (kTcpFrameComplete), the time is up (kTcpTimeOut: a partial
  // frame stays for the thread), or the connection ended: the receiver then
  // hears of it as from the thread, which ends (kTcpConnectionClosed or the
  // failure's status). Release gives reading back to the thread. The
  // receiver's callbacks run on the caller's thread while it holds.
  virtual bool HoldReading() { return false; }
  virtual int32_t PumpFrame(int32_t timeoutMs) {
    (void)timeoutMs;
    return kTcpReceiveError;
  }
  virtual void ReleaseReading() {}
};

// The reason a connect gives when its deadline passed (no answer to it).
constexpr const char* kTcpConnectTimeoutText = "TCP connect timeout";
// Connects with a deadline; the connected handle, or -1 with the reason in
// errorText (size bytes, at least 1): "socket failed with error %d ",
// "TCP connect timeout", "TCP connect error, server not running" or
// "TCP connect error: %s".
int tcpConnectSockaddr(const sockaddr_in& address, int32_t timeoutMs, char* errorText, int32_t size);
// The same for an address; an address that did not resolve fails with its
// reason.
int tcpConnectWithTimeout(TCPAddress* address, int32_t timeoutMs, char* errorText, int32_t size);

// A socket that owns the connected handle; the receive thread starts with
// the first Listen. Null (and the handle closed) when memory
// runs out.
TcpSocket* newTcpSocket(int handle);

// The system's text for an errno value.
void tcpErrorText(int code, char* text, int32_t size);
