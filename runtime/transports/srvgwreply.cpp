/*
 * Translates one server gateway reply into either a Modbus result or an error text. Only a "done"
 * reply yields a result; for the rest the function returns null with errorText filled, and the
 * caller picks the state from the type.
 */
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/textutil.h"
#include "runtime/transports/netresult.h"
#include "runtime/srvgwproto.h"

MBResult* readServerGatewayReply(uint32_t type, const uint8_t* payload, int32_t length, const char* host, int port,
                                 char* errorText, int32_t size) {
  if (payload == nullptr || length < 0) length = 0;
  if (type == kSrvGwDone) {
    // The first byte becomes the header field and the rest the PDU: a payload of 6 bytes gives a
    // PDU of 5. An empty payload gives header 0 and an empty PDU.
    MBResult* done = newMBResultCopied(payload, length, length > 1 ? payload + 1 : nullptr, length - 1,
                                       length > 0 ? payload[0] : 0);
    if (done != nullptr) return done;
    formatToBuffer(errorText, size, "TCP/IP Server Gateway(%s:%d) Error:%s", host, port, "Out of memory");
    return nullptr;
  }
  char text[256];
  serverGatewayReadText(payload, length, text, sizeof text);
  const char* what = type == kSrvGwUnknown     ? "Error Response"
                     : type == kSrvGwTimedOut  ? "Timeout"
                     : type == kSrvGwCrcError  ? "CRC Error"
                     : type == kSrvGwFailed    ? "Error"
                                               : nullptr;
  // Known failures carry the server's own text; for other types only the number is reported.
  if (what != nullptr) {
    formatToBuffer(errorText, size, "TCP/IP Server Gateway(%s:%d) %s:%s", host, port, what, text);
  } else {
    formatToBuffer(errorText, size, "TCP/IP Server Gateway(%s:%d) Unexpected RSP ID:%d", host, port,
                   static_cast<int>(type));
  }
  return nullptr;
}
