#include "qvtoolslib/scrambled.h"

#include <limits>
#include <new>
#include <random>

#include "qvtoolslib/mbframe.h"

namespace ScrambledContainer {
namespace {

// Every program that makes or reads containers uses these 8 bytes.
const uint8_t kSignature[8] = {'Q', 'v', 'S', 'c', 'r', 'm', 'b', 'L'};
constexpr int32_t kHeader = 16;

// CRC-16/MODBUS of the scrambled payload.
uint16_t crc16(const uint8_t* p, int32_t n) {
  ModbusCrc crc;
  crc.Update(p, n);
  return crc.Value();
}

// Each thread draws from its own generator, seeded once from the system's
// entropy, so concurrent encoders neither share state nor repeat keys.
std::mt19937& generator() {
  thread_local std::mt19937 gen{std::random_device{}()};
  return gen;
}

uint8_t nonZeroRandomByte() {
  thread_local std::uniform_int_distribution<int> dist(1, 255);
  return static_cast<uint8_t>(dist(generator()));
}

// n bytes of 1..255, evenly: four bytes a draw, a zero byte drawn again.
void fillNonZeroRandom(uint8_t* out, int32_t n) {
  std::mt19937& gen = generator();
  int32_t i = 0;
  while (i < n) {
    uint32_t word = gen();
    for (int b = 0; b < 4 && i < n; ++b, word >>= 8) {
      const auto byte = static_cast<uint8_t>(word);
      if (byte != 0) out[i++] = byte;
    }
  }
}

void putI32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t getI32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace

int32_t containerSize(int32_t n) {
  if (n < 0 || n > std::numeric_limits<int32_t>::max() - 271) return -1;
  return (n + 271) & ~255;
}

uint8_t* Encode(const uint8_t* payload, int32_t n, int32_t* totalSize) {
  int32_t total = containerSize(n);
  if (total < 0 || (n > 0 && payload == nullptr)) return nullptr;
  uint8_t* out = new (std::nothrow) uint8_t[total];
  if (out == nullptr) return nullptr;
  uint8_t key = nonZeroRandomByte();
  for (int i = 0; i < 8; ++i) out[i] = kSignature[i] ^ key;
  out[13] = nonZeroRandomByte();
  out[12] = key;
  putI32(out + 8, n);
  for (int32_t i = 0; i < n; ++i) out[kHeader + i] = payload[i] ^ key;
  fillNonZeroRandom(out + kHeader + n, total - kHeader - n);
  uint16_t crc = crc16(out + kHeader, n);
  out[14] = static_cast<uint8_t>(crc & 0xFF);
  out[15] = static_cast<uint8_t>(crc >> 8);
  if (totalSize != nullptr) *totalSize = total;
  return out;
}

uint8_t* Decode(const uint8_t* container, int32_t size, int32_t* payloadLength, int32_t* error) {
  int32_t dummyLength = 0, dummyError = 0;
  int32_t& len = payloadLength != nullptr ? *payloadLength : dummyLength;
  int32_t& err = error != nullptr ? *error : dummyError;
  len = 0;
  // A buffer too short for the header cannot carry a valid length.
  if (container == nullptr || size < kHeader) {
    err = kBadLength;
    return nullptr;
  }
  uint8_t key = container[12];
  for (int i = 0; i < 8; ++i) {
    if (container[i] != (kSignature[i] ^ key)) {
      err = kBadSignature;
      return nullptr;
    }
  }
  int32_t n = getI32(container + 8);
  if (n < 1 || n > size - kHeader) {
    err = kBadLength;
    return nullptr;
  }
  uint16_t stored = static_cast<uint16_t>(container[14] | (container[15] << 8));
  if (crc16(container + kHeader, n) != stored) {
    err = kBadCheck;
    return nullptr;
  }
  uint8_t* out = new (std::nothrow) uint8_t[n];
  if (out == nullptr) {
    err = kBadLength;
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) out[i] = container[kHeader + i] ^ key;
  err = kOk;
  len = n;
  return out;
}

}  // namespace ScrambledContainer
