// The value table of one device: a status word, the last scanned values of
// all its blocks, its manual-override states and the time of the last
// update. The device runtime fills it from the device's scan replies; the
// simulator keeps one of its own kind. The buffer has no lock: its owner's
// value lock covers every access.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/controllerrt.h"

class DeviceDef;

class ScanBufferBase {
 public:
  virtual ~ScanBufferBase() = default;
  ScanBufferBase(const ScanBufferBase&) = delete;
  ScanBufferBase& operator=(const ScanBufferBase&) = delete;

  // The operations take the data explicitly so that they work on a copy
  // too; data holds Size() bytes.
  // -1e37 when the buffer is not valid or the index is outside.
  virtual float GetValue(const uint8_t* data, int32_t index) = 0;
  // Nothing when the buffer is not valid or the index is outside.
  virtual void SetValue(uint8_t* data, int32_t index, float value) = 0;
  // out[block] = 0 or 1 for every block with manual override; out grows to
  // one entry per block, other entries keep what they held.
  virtual void UnpackBits(const uint8_t* data, int32_t size, std::vector<uint8_t>& out) = 0;
  virtual void SetBit(uint8_t* data, int32_t size, int32_t index, int32_t flag) = 0;
  virtual bool IsStatusOk(const uint8_t* data) = 0;

  // A zeroed array of size bytes replaces the data.
  void Allocate(int32_t size);
  uint8_t* Data() { return data_.get(); }
  int32_t Size() const { return size_; }
  uint64_t GetTime() const { return time_; }  // FILETIME, UTC
  void SetTime(uint64_t t) { time_ = t; }
  float ValueOf(int32_t index) { return GetValue(data_.get(), index); }
  void StoreValue(int32_t index, float value) { SetValue(data_.get(), index, value); }
  void GetOverrideStates(std::vector<uint8_t>& out) { UnpackBits(data_.get(), size_, out); }
  void SetOverride(int32_t index, int32_t flag) { SetBit(data_.get(), size_, index, flag); }
  bool HasData() { return IsStatusOk(data_.get()); }
  double RecordingInterval() const { return recordingInterval_; }

 protected:
  // The time starts as now.
  explicit ScanBufferBase(double recordingInterval);

 private:
  std::unique_ptr<uint8_t[]> data_;
  int32_t size_ = 0;
  double recordingInterval_ = 0;  // kept; nothing reads it
  uint64_t time_ = 0;
};

constexpr int32_t kMaxScanBlocks = 256;
constexpr uint32_t kScanStatusValid = 0;
constexpr uint32_t kScanStatusInvalid = 15;

// The table of a device on a real comm, laid out as the device reports its
// values: status word (4 bytes), digital bits (least significant first),
// analog floats (little-endian), override bits.
class RtDeviceScanBuffer : public ScanBufferBase {
 public:
  float GetValue(const uint8_t* data, int32_t index) override;
  void SetValue(uint8_t* data, int32_t index, float value) override;
  void UnpackBits(const uint8_t* data, int32_t size, std::vector<uint8_t>& out) override;
  void SetBit(uint8_t* data, int32_t size, int32_t index, int32_t flag) override;
  bool IsStatusOk(const uint8_t* data) override;

  // Status 15, digital bits 0, analog values -1e37, overrides kept.
  void Invalidate(uint64_t time);

  int32_t BlockCount() const { return static_cast<int32_t>(digital_.size()); }
  int32_t DigitalCount() const { return digitalCount_; }
  int32_t AnalogCount() const { return analogCount_; }
  int32_t BitBytes() const { return bitBytes_; }
  int32_t OverrideBytes() const { return overrideBytes_; }
  // Where the analog values and the override bits start.
  int32_t AnalogOffset() const { return 4 + bitBytes_; }
  int32_t OverrideOffset() const { return 4 + bitBytes_ + 4 * analogCount_; }

 private:
  friend RtDeviceScanBuffer* newRtDeviceScanBuffer(DeviceDef* device, double recordingInterval, RTStatus& status);
  RtDeviceScanBuffer(DeviceDef* device, double recordingInterval);
  bool inRange(int32_t index) const { return index >= 0 && index < BlockCount(); }

  std::vector<bool> digital_;      // per block
  std::vector<int32_t> position_;  // per block, among the blocks of its kind
  std::vector<int32_t> overrideItems_;
  int32_t digitalCount_ = 0;
  int32_t analogCount_ = 0;
  int32_t bitBytes_ = 0;
  int32_t overrideBytes_ = 0;
};

// The table of a device definition; none, with status 101005 and a text,
// for a program of more than 256 blocks, which the per-block tables and the
// device's override area cannot hold.
RtDeviceScanBuffer* newRtDeviceScanBuffer(DeviceDef* device, double recordingInterval, RTStatus& status);
