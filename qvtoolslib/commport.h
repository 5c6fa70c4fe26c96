// The serial line: line settings, writes with a time-out derived from the
// baud rate, and a receive thread that, each time it is armed, hands one
// burst of bytes (ended by an inter-character gap) to a CommSink. A burst
// the sink calls a whole frame ends sooner: after 3.5 characters of silence
// at the line's speed, the frame end of Modbus RTU.
#pragma once

#include <cstdint>

class SymTable;

// Receives what the receive thread reads; called on that thread.
class CommSink {
 public:
  // The first character of a burst has arrived.
  virtual void RxStarted() = 0;
  virtual void RxData(const uint8_t* bytes, int count) = 0;
  // code is always 4.
  virtual void RxError(int code, const char* text) = 0;
  // The burst so far (from its first byte) is a whole frame: the burst then
  // ends after 3.5 characters of silence instead of the armed gap, and
  // bytes that follow sooner belong to it. Asked on the receive thread each
  // time bytes have come and the line is quiet.
  virtual bool RxFrameWhole(const uint8_t* /*bytes*/, int /*count*/) { return false; }

 protected:
  ~CommSink() = default;
};

// Line settings, copied by value.
struct CommCfgDef {
  char port[40] = "COM1";
  int32_t baud = 9600;
  int32_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int32_t dataBits = 8;  // 5 to 8
  int32_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
  int32_t timeOut = 100; // inter-character gap (ms) that ends a read

  // Parity letters E, M, O, S (either case), anything else none; data bits
  // clamped to 5..8; stop bits 2 or one.
  void Set(const char* portName, int32_t baudRate, char parityLetter, int32_t data, int32_t stop,
           int32_t gapMs);
};

class CommPort {
 public:
  virtual ~CommPort() = default;
  // Stores the settings; an open port is closed so that the next operation
  // opens it with them.
  virtual void Configure(const char* port, int32_t baud, char parity, int32_t dataBits, int32_t stopBits,
                         int32_t timeOutMs) = 0;
  // "COM1  9600-N-8-1", kept in this port (each port has its own text; the
  // next call on the same port overwrites it).
  virtual const char* GetConfigText() = 0;
  virtual void ClosePort() = 0;
  // Opens when needed and discards both queues; false only when the port
  // cannot be opened.
  virtual bool Purge() = 0;
  virtual bool Write(const uint8_t* bytes, int count, const char** errText) = 0;
  // Arms the receiver for one burst: readSize < 1 means 2000 (at most 2048),
  // gapMs < 1 the configured time-out.
  virtual void StartReceive(CommSink* sink, int readSize, int gapMs) = 0;
  virtual void StopReceive() = 0;
  // Bytes have come in that the receive thread has not read yet. It reads
  // a burst only after telling its sink that the burst started, so a sink
  // that asks under the lock its RxStarted takes misses no burst.
  virtual bool InputWaiting() { return false; }
  // Modem lines; a failure sets the error text.
  virtual bool SetDTR(bool on) = 0;
  virtual bool SetRTS(bool on) = 0;
  virtual const char* GetErrorText() = 0;
};

// A closed port with the default settings and its receive thread running.
CommPort* newCommPort();

// The device path of a port name: a name beginning with '/' is the path;
// "COMn" is the setting COMn of the key SerialPorts, by default
// /dev/ttyS<n-1>. False for any other name.
bool commPortDevicePath(const char* name, char* path, int size);

// The serial ports to offer: "COM1" to "COM6" in this order, then the
// other "COMn" names the settings map to a device (by number), then the
// serial devices present on the machine by device path. availableOnly
// keeps only the names whose device opens now. The caller owns the table.
SymTable* newComPortList(bool availableOnly = false);
