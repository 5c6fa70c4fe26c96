// The transport as the pages and the server gateway use it: `TolvikComm`
// in the program, handed to each page and to the server by the window that
// owns it, so that their threads never pass through a window.
#pragma once

#include <cstdint>

#include "runtime/srvgwproto.h"

class MBResult;

class MbTransactor {
 public:
  virtual ~MbTransactor() = default;
  // One transaction; an address below 1 goes to the transport's device
  // address. A new result owned by the caller.
  virtual MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t address) = 0;
  // The same for a client of the server gateway, within its turn; a
  // transport whose line nobody else shares needs no more than Transact.
  virtual MBResult* Relay(const uint8_t* pdu, int32_t length, int32_t address, const ServerGatewayRelayTurn&) {
    return Transact(pdu, length, address);
  }
  virtual void ReleasePort() = 0;
  virtual int32_t GetBase() = 0;
};
