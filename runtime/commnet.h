// CommNet: the serial Modbus RTU transport of an RS-485 line (and the inner
// line of the Lark Mesh radio). A request goes out as device address, PDU
// and CRC-16 (low byte first); a reply frame ends when the line has been
// silent for 25 ms, or after 3.5 characters of silence once it is complete
// (its length known from the request's function, an exception's 5 bytes or
// the caller's reply length, and its CRC matching). Bytes that follow a
// complete reply after that silence are a burst of their own, never taken
// for a later reply. The reply is taken only when it started after the
// request was written, its CRC matches and its address byte is the
// request's; the callers' checkers judge the rest.
//
// Transactions from several threads queue on the transport's own lock (none
// is refused); Lock and Unlock do nothing.
#pragma once

#include <cstdint>

#include "runtime/qvnet.h"

class CommPort;
class MBResult;

// A reply frame is at most this long; so is a request frame.
constexpr int32_t kCommNetFrameSize = 1024;

class CommNet : public qvNet {
 public:
  virtual void ClosePort() = 0;
  // Opens and purges the port and arms reception; a port that cannot open
  // shows only at the next transaction ("COMM TX error (%s)", state 4).
  virtual void OpenPort() = 0;
  // A text kept for callers (at most 31 characters); the port is not changed.
  virtual const char* GetPortName() = 0;
  virtual void SetPortName(const char* name) = 0;
  // The port ("COMn" through the settings, or a device path), the baud
  // rate at 8N1, and the port time-out added to every caller's; reopens.
  virtual void SetPort(const char* portName, int32_t baud, int32_t timeoutMs) = 0;
  // SetServer takes name, number (the baud rate) and timeoutMs.
};

// A transport on "COM1" at 19200 baud with a time-out of 500 ms, its port
// opened at once.
CommNet* newCommNet();
// The same over a port of the caller's (the transport owns it): tests and
// fuzz targets drive the receiver through it.
CommNet* newCommNetOnPort(CommPort* port);

// A complete serial reply: a copy of the frame (address, PDU, CRC), state 1;
// the PDU is the frame from byte 1 without the CRC.
MBResult* newMBResultCommNetComplete(const uint8_t* frame, int32_t length);
