/*
 * Reads and writes a simulated device's values and override flags as little-endian floats, in a
 * caller's copy of the table or in the table's own data. With n blocks, value i lies at byte 4 * i
 * and its flag at 4 * (n + i), hence 8 * n bytes in all.
 */
#include "runtime/sim/simscanbuffer.h"

#include "model/controllerrt.h"

SimRtScanBuffer::SimRtScanBuffer(int32_t blockCount, double recordingInterval)
    : ScanBufferBase(recordingInterval) {
  count_ = blockCount < 0 ? 0 : (blockCount > kMaxScanBlocks ? kMaxScanBlocks : blockCount);
  Allocate(8 * count_);
  for (int32_t i = 0; i < count_; ++i) Put(i, kMissingValue);
}

float SimRtScanBuffer::GetValue(const uint8_t* data, int32_t index) {
  if (data == nullptr || !InRange(index)) return kMissingValue;
  return bitsFloat(loadLE32(data + 4 * index));
}

void SimRtScanBuffer::SetValue(uint8_t* data, int32_t index, float value) {
  if (!InRange(index)) return;
  // When data is the table's own memory, the Put below does the store alone.
  if (data != nullptr && data != Data()) storeLE32(data + 4 * index, floatBits(value));
  Put(index, value);
}

void SimRtScanBuffer::UnpackBits(const uint8_t* data, int32_t size, std::vector<uint8_t>& out) {
  if (out.size() < static_cast<size_t>(count_)) out.resize(static_cast<size_t>(count_), 0);
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t at = 4 * (count_ + i);
    // With 4 blocks, flag 2 lies at byte 24 and needs a size of 28; a shorter copy ends the loop
    // and leaves the remaining entries of out as they were.
    if (data == nullptr || at + 4 > size) break;
    const float flag = bitsFloat(loadLE32(data + at));
    out[static_cast<size_t>(i)] = (flag != 0.0f && flag != kMissingValue) ? 1 : 0;
  }
}

void SimRtScanBuffer::SetBit(uint8_t* data, int32_t size, int32_t index, int32_t flag) {
  const int32_t at = 4 * (count_ + index);
  if (data == nullptr || !InRange(index) || at + 4 > size) return;
  storeLE32(data + at, floatBits(flag != 0 ? 1.0f : 0.0f));
}
