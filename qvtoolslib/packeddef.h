// Packed controller definitions: {u32 unpacked size (least significant byte
// first), LZO1X-1 compressed data}.
#pragma once

#include <cstdint>

#include "qvtoolslib/vmemory.h"

// Largest unpacked size accepted (the growable-memory limit).
constexpr int32_t kMaxUnpackedDefSize = static_cast<int32_t>(kMaxGrowableBytes);

// Worst-case packed size of `length` bytes, header included:
// length + length/16 + 64 + 3 + 4; -1 for a negative or too large length.
int32_t packedDefCapacity(int32_t length);

// True with the header and the LZO1X-1 compression of `data` in `out` and the
// packed size (compressed size + 4) in `outLength`. False when `length` is
// negative or above kMaxUnpackedDefSize, when `outCapacity` is below
// packedDefCapacity(length), or when compression fails. Work memory is the
// call's own, so threads may pack at once.
bool packControllerDefBlob(const void* data, int32_t length, uint8_t* out, int32_t outCapacity,
                           int32_t& outLength);

// True with a new[] buffer (the caller frees it) holding the unpacked data and
// its size. False, with `data` null, for a blob under 4 bytes, an announced
// size above kMaxUnpackedDefSize, or compressed data that is corrupt, does not
// fill exactly the announced size, or has bytes left over.
bool unpackControllerDefBlob(const uint8_t* blob, int32_t blobLength, uint8_t*& data, int32_t& dataLength);
