// UdpIDclient: asks a network-controller server over UDP who it is. The
// request is the 32-bit little-endian value 1001; the 264-byte reply is
// {i32 1001, char[256] identification text, i32 version}.
#pragma once

#include <cstdint>

constexpr int32_t kUdpIdMagic = 1001;
constexpr int32_t kUdpIdReplySize = 264;
constexpr int32_t kUdpIdTextSize = 256;
constexpr int32_t kUdpIdWaitMs = 1000;

class UdpIDclient {
 public:
  virtual ~UdpIDclient() = default;
  // One request and a wait of up to 1000 ms. On success text (textSize
  // bytes, kUdpIdTextSize hold any reply) receives a copy of the reply's
  // text and value its version: a later datagram cannot change what the
  // caller holds. On failure errorText (size bytes) holds "Server not
  // responding", "Server error", the socket's text or the client's set-up
  // error.
  virtual bool Query(char* text, int32_t textSize, int32_t& value, char* errorText, int32_t size) = 0;
};

// A client of host:port; null only when memory runs out.
UdpIDclient* newUdpIDclient(const char* host, int32_t port);

// Queries once: true when the server answers and either expected is null or
// the reply's text equals it exactly; value is stored on success.
bool queryUdpId(const char* host, int32_t port, int32_t& value, const char* expected);
