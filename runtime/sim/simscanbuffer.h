// The value table of a simulated device: n block values followed by n
// manual-override flags, all 32-bit floats, a time stamp and the recording
// interval. Values start missing (-1e37), override flags automatic (0.0).
// The table has no lock: the comm that owns the device serialises access.
#pragma once

#include <cstdint>
#include <vector>

#include "qvtoolslib/bytes.h"
#include "runtime/device/scanbuffer.h"

class SimRtScanBuffer : public ScanBufferBase {
 public:
  // blockCount is held within 0..256.
  SimRtScanBuffer(int32_t blockCount, double recordingInterval);

  // -1e37 for an index outside 0..n-1.
  float GetValue(const uint8_t* data, int32_t index) override;
  // Stores into data and into the table's own data; nothing outside 0..n-1.
  void SetValue(uint8_t* data, int32_t index, float value) override;
  // out[i] = 1 when block i's override flag is neither 0.0 nor -1e37.
  void UnpackBits(const uint8_t* data, int32_t size, std::vector<uint8_t>& out) override;
  // Override flag of block index = 1.0 (flag set) or 0.0.
  void SetBit(uint8_t* data, int32_t size, int32_t index, int32_t flag) override;
  bool IsStatusOk(const uint8_t*) override { return true; }

  int32_t BlockCount() const { return count_; }
  // The step's fast path: the table's own data, index already checked by
  // the caller (blocks read indexes they resolved against the definition).
  float At(int32_t index) { return bitsFloat(loadLE32(Data() + 4 * index)); }
  void Put(int32_t index, float value) { storeLE32(Data() + 4 * index, floatBits(value)); }
  bool InRange(int32_t index) const { return index >= 0 && index < count_; }

 private:
  int32_t count_ = 0;
};
