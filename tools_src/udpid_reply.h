// The identification reply of a network-controller server: 264 bytes
// {i32 1001, char[256] identification text, i32 version}, little-endian.
#pragma once

#include <cstdint>

// True when the `count` bytes of a datagram are a reply; then `text`
// (textSize bytes, always terminated) receives its text, cut at the end of
// its field, and `value` its version.
bool readUdpIdReply(const uint8_t* data, int count, char* text, int32_t textSize, int32_t& value);
