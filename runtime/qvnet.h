// qvNet: the transport of one comm. Every exchange with a field device is
// one Modbus transaction - a device address and a request PDU out, one
// reply (or a failure) back as an MBResult. The serial, gateway, VeyNet,
// radio and server-gateway transports implement it; callers reach them
// through qvNet::Request.
#pragma once

#include <cstdint>

class MBResult;

// What a transport is set up with; each transport reads the fields it
// needs (see the transport's maker).
struct qvNetSettings {
  const char* name = "";      // host, or the serial port's name
  int32_t number = 0;         // TCP port, or the serial baud rate
  int32_t timeoutMs = 0;      // reply time-out of a serial line or a Modbus/TCP gateway
  const char* user = "";
  const char* password = "";
  const char* id = "";        // driver id, network id or radio MAC address
  int32_t deviceMode = 0;
};

class qvNet {
 public:
  virtual ~qvNet() = default;
  // One transaction: a new result owned by the caller, or none. wait: wait
  // for and return the reply. timeoutMs: as the transport defines it.
  virtual MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs);
  // The same when the caller knows how long the reply's PDU will be (a
  // controller command's, from its request or the device's value table;
  // 0: not known). A transport that ends a reply by the line's silence ends
  // it once that many bytes and their check have come; the bytes on the
  // wire do not change. By default, Transaction.
  virtual MBResult* SizedTransaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                                     int32_t timeoutMs, int32_t replyPduLength);
  // The last request as framed and the last reply as received.
  virtual const uint8_t* GetLastRequest(int32_t& length) = 0;
  virtual const uint8_t* GetLastResponse(int32_t& length) = 0;
  // The next transaction opens the port or connection again.
  virtual void Close() = 0;
  // Holds a TCP or HTTP transport across several transactions.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual const char* GetName() = 0;
  virtual void SetServer(const qvNetSettings& settings) = 0;

  // Pauses 20 ms, then one Transaction with the same arguments; the result
  // unchanged. The pause is taken before any lock of the transport, so a
  // waiting caller never holds the line.
  static MBResult* Request(qvNet* net, uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                           int32_t timeoutMs);
  // The same through SizedTransaction.
  static MBResult* Request(qvNet* net, uint8_t address, const uint8_t* pdu, int32_t length, bool wait,
                           int32_t timeoutMs, int32_t replyPduLength);
  // Benchmarks and fuzz targets run Request against scripted nets with no
  // pause (0); the suite's programs never change it (20 ms).
  static void SetRequestPauseMs(int32_t ms);
};
