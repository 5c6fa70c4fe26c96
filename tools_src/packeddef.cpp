/*
 * Packs a block of bytes with LZO1X behind a 4-byte little-endian count of its unpacked size, and
 * unpacks it again. A caller sizes the output with packedDefCapacity before packing; unpacking
 * allocates its own buffer, which the caller must free with delete[]. Both directions first make
 * sure that lzo_init has succeeded.
 */
#include "qvtoolslib/packeddef.h"

#include <lzo/lzo1x.h>

#include <mutex>
#include <new>

namespace {

bool lzoReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = lzo_init() == LZO_E_OK; });
  return ready;
}

}  // namespace

int32_t packedDefCapacity(int32_t length) {
  if (length < 0 || length > kMaxUnpackedDefSize) return -1;
  // LZO1X output can exceed its input by up to a sixteenth plus 67 bytes, and 4 more hold the
  // size: 1600 bytes need 1600 + 100 + 71 = 1771.
  return length + length / 16 + 64 + 3 + 4;
}

bool packControllerDefBlob(const void* data, int32_t length, uint8_t* out, int32_t outCapacity,
                           int32_t& outLength) {
  int32_t need = packedDefCapacity(length);
  if (need < 0 || out == nullptr || outCapacity < need || (data == nullptr && length > 0) || !lzoReady())
    return false;
  auto* work = new (std::nothrow) lzo_align_t[(LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t)];
  if (work == nullptr) return false;
  static const uint8_t kNothing = 0;
  const uint8_t* in = length > 0 ? static_cast<const uint8_t*>(data) : &kNothing;
  lzo_uint packed = static_cast<lzo_uint>(outCapacity - 4);
  int rc = lzo1x_1_compress(in, static_cast<lzo_uint>(length), out + 4, &packed, work);
  delete[] work;
  if (rc != LZO_E_OK || packed > static_cast<lzo_uint>(outCapacity - 4)) return false;
  uint32_t size = static_cast<uint32_t>(length);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(size >> (8 * i));
  outLength = static_cast<int32_t>(packed) + 4;
  return true;
}

bool unpackControllerDefBlob(const uint8_t* blob, int32_t blobLength, uint8_t*& data, int32_t& dataLength) {
  data = nullptr;
  if (blob == nullptr || blobLength < 4 || !lzoReady()) return false;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(blob[i]) << (8 * i);
  if (size > static_cast<uint32_t>(kMaxUnpackedDefSize)) return false;
  // One spare byte so that a zero-size block still has a buffer to point at.
  uint8_t* out = new (std::nothrow) uint8_t[size + 1];
  if (out == nullptr) return false;
  lzo_uint produced = size;
  // The decompressor takes produced as the room in out and stores there what it wrote, so a block
  // that unpacks to fewer bytes than its count says is refused too.
  int rc = lzo1x_decompress_safe(blob + 4, static_cast<lzo_uint>(blobLength - 4), out, &produced, nullptr);
  if (rc != LZO_E_OK || produced != size) {
    delete[] out;
    return false;
  }
  data = out;
  dataLength = static_cast<int32_t>(size);
  return true;
}
