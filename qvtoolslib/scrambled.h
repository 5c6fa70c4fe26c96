// The scrambled container: a short payload XOR-ed with a random key byte,
// behind a 16-byte header {signature ^ key (8), length i32, key, filler,
// CRC-16/MODBUS of the scrambled payload (u16)} and padded with random
// non-zero bytes to a multiple of 256 bytes.
#pragma once

#include <cstdint>

namespace ScrambledContainer {

// Decode error codes.
enum : int32_t { kOk = 0, kBadSignature = 1, kBadLength = 2, kBadCheck = 3 };

// Total container size for a payload of n bytes: (n + 271) & ~255.
int32_t containerSize(int32_t n);

// A new[] container of `*totalSize` bytes (the caller frees it), or null when
// n is negative, too large or memory is short.
uint8_t* Encode(const uint8_t* payload, int32_t n, int32_t* totalSize);

// A new[] copy of the payload (the caller frees it) with its length, or null
// with the first failing check's code in `*error` and a length of 0.
uint8_t* Decode(const uint8_t* container, int32_t size, int32_t* payloadLength, int32_t* error);

}  // namespace ScrambledContainer
