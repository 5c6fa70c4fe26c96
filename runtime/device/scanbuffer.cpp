/*
 * Keeps a device's scanned values in one byte array and finds each block's place in it through
 * tables built once from the device definition. The constructor numbers digital and analog blocks
 * separately, and all later offsets follow from those counts. Reading and writing values depends
 * on the status word at the start of the data, while the override bits can be used whatever the
 * status. The accessors work on the bytes they are given, so a copy with the same layout serves as
 * well as the buffer's own array.
 */
#include "runtime/device/scanbuffer.h"

#include <cstring>
#include <new>

#include "model/devicedef.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/clock.h"

namespace {

// Bit areas take whole 32-bit words: 0 bits need 0 bytes, 1 to 32 bits need 4, 33 bits need 8.
int32_t wordBytes(int32_t bits) { return 4 * ((bits + 31) / 32); }

}  // namespace

ScanBufferBase::ScanBufferBase(double recordingInterval)
    : recordingInterval_(recordingInterval), time_(theClock().UtcNow()) {}

// At least one byte is allocated, so Data() is not null even when Size() is 0. The zeroed status
// word equals kScanStatusValid, so a new device table reads as valid zeros until it is filled or
// invalidated.
void ScanBufferBase::Allocate(int32_t size) {
  size_ = size > 0 ? size : 0;
  data_.reset(new uint8_t[static_cast<size_t>(size_ > 0 ? size_ : 1)]());
}

RtDeviceScanBuffer::RtDeviceScanBuffer(DeviceDef* device, double recordingInterval)
    : ScanBufferBase(recordingInterval) {
  const int32_t n = device->countBlocks(kAllBlocksMask);
  digital_.resize(static_cast<size_t>(n));
  position_.resize(static_cast<size_t>(n));
  // Block order is also the order in which the compiler hands out the
  // device's override bits.
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> block = device->getBlockAt(i);
    const bool isDigital = block.isSet() && block->isDigital();
    digital_[static_cast<size_t>(i)] = isDigital;
    // The place counts only blocks of the same kind: digital, analog, digital get 0, 0, 1. A block
    // that is not set counts as analog, so the indexes after it still match the device's.
    position_[static_cast<size_t>(i)] = isDigital ? digitalCount_++ : analogCount_++;
    if (block.isSet() && block->manualOverride) overrideItems_.push_back(i);
  }
  bitBytes_ = wordBytes(digitalCount_);
  overrideBytes_ = wordBytes(static_cast<int32_t>(overrideItems_.size()));
  // With 2 digital blocks, 1 analog and 1 override this is 4 + 4 + 4 + 4 = 16 bytes.
  Allocate(4 + bitBytes_ + 4 * analogCount_ + overrideBytes_);
}

RtDeviceScanBuffer* newRtDeviceScanBuffer(DeviceDef* device, double recordingInterval, RTStatus& status) {
  status.Clear();
  if (device == nullptr) {
    status.Set(kRtNotFound, "No device definition");
    return nullptr;
  }
  const int32_t n = device->countBlocks(kAllBlocksMask);
  if (n > kMaxScanBlocks) {
    status.Format(kRtNotFound, "Device program has too many blocks (%d), at most %d", n, kMaxScanBlocks);
    return nullptr;
  }
  auto* buffer = new (std::nothrow) RtDeviceScanBuffer(device, recordingInterval);
  if (buffer == nullptr) status.Set(kRtNotFound, "Cannot fill scan buffer of requested size");
  return buffer;
}

bool RtDeviceScanBuffer::IsStatusOk(const uint8_t* data) {
  return data != nullptr && loadLE32(data) == kScanStatusValid;
}

float RtDeviceScanBuffer::GetValue(const uint8_t* data, int32_t index) {
  if (!IsStatusOk(data) || !inRange(index)) return kMissingValue;
  const int32_t p = position_[static_cast<size_t>(index)];
  // Digital place 10 is bit 2 of byte 5, as the bits start after the 4 status bytes.
  if (digital_[static_cast<size_t>(index)]) return (data[4 + p / 8] >> (p % 8)) & 1 ? 1.0f : 0.0f;
  return bitsFloat(loadLE32(data + AnalogOffset() + 4 * p));
}

void RtDeviceScanBuffer::SetValue(uint8_t* data, int32_t index, float value) {
  // Values written while the status is not valid are dropped, so a valid status word has to be
  // stored first.
  if (!IsStatusOk(data) || !inRange(index)) return;
  const int32_t p = position_[static_cast<size_t>(index)];
  if (digital_[static_cast<size_t>(index)]) {
    const auto bit = static_cast<uint8_t>(1u << (p % 8));
    if (value != 0.0f)
      data[4 + p / 8] |= bit;
    else
      data[4 + p / 8] &= static_cast<uint8_t>(~bit);
    return;
  }
  storeLE32(data + AnalogOffset() + 4 * p, floatBits(value));
}

void RtDeviceScanBuffer::UnpackBits(const uint8_t* data, int32_t size, std::vector<uint8_t>& out) {
  if (out.size() < digital_.size()) out.resize(digital_.size(), 0);
  if (data == nullptr) return;
  const int32_t base = OverrideOffset();
  for (size_t k = 0; k < overrideItems_.size(); ++k) {
    const int32_t at = base + static_cast<int32_t>(k / 8);
    // Data shorter than the layout ends the loop; the remaining blocks keep what out held for
    // them.
    if (at >= size) break;
    out[static_cast<size_t>(overrideItems_[k])] = (data[at] >> (k % 8)) & 1;
  }
}

void RtDeviceScanBuffer::SetBit(uint8_t* data, int32_t size, int32_t index, int32_t flag) {
  if (data == nullptr || !inRange(index)) return;
  const int32_t base = OverrideOffset();
  for (size_t k = 0; k < overrideItems_.size(); ++k) {
    // Bit k belongs to the k-th block with manual override, not to block k. A block without
    // override matches nothing and leaves the data as it was.
    if (overrideItems_[k] != index) continue;
    const int32_t at = base + static_cast<int32_t>(k / 8);
    if (at >= size) return;
    const auto bit = static_cast<uint8_t>(1u << (k % 8));
    if (flag != 0)
      data[at] |= bit;
    else
      data[at] &= static_cast<uint8_t>(~bit);
  }
}

void RtDeviceScanBuffer::Invalidate(uint64_t time) {
  uint8_t* data = Data();
  storeLE32(data, kScanStatusInvalid);
  std::memset(data + 4, 0, static_cast<size_t>(bitBytes_));
  // Stored directly, because SetValue ignores writes once the status is invalid.
  for (int32_t p = 0; p < analogCount_; ++p) storeLE32(data + AnalogOffset() + 4 * p, floatBits(kMissingValue));
  SetTime(time);
}
