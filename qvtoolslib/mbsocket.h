// MBSocket: Modbus/TCP transactions over one connected TCP socket. It
// writes request frames and turns replies, time-outs and network errors
// into MBResults; the transports compare transaction ids themselves.
#pragma once

#include <cstdint>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/tcpsocket.h"

// The listener of asynchronous replies; called on the receive thread.
class MBReceiver {
 public:
  virtual ~MBReceiver() = default;
  virtual void Received(int32_t transactionId, int32_t unitId, const uint8_t* pdu, int32_t pduLength) = 0;
  virtual void ReceiveError(const char* text) = 0;
  virtual void Closed() = 0;
};

class MBSocket {
 public:
  virtual ~MBSocket() = default;
  // Writes the request frame into frame (or a temporary one when null) and
  // sends it. False with "invalid Modbus PUD length" for a PDU above 505
  // bytes (nothing sent), or with the socket's text when sending fails.
  virtual bool Request(uint16_t transactionId, uint8_t unitId, const uint8_t* pdu, int32_t pduLength,
                       char* errorText, int32_t size, MBFrameBuffer* frame) = 0;
  // Starts asynchronous reception into the receiver.
  virtual void Listen(MBReceiver* receiver) = 0;
  virtual void Close() = 0;
  // Waits for one reply; a new result owned by the caller (null only when
  // memory runs out).
  virtual MBResult* Result(int32_t timeoutMs) = 0;
};

// A socket owning the transport; null when memory runs out.
MBSocket* newMBSocket(const CountedPtr<TcpSocket>& transport);
