// AuxInfo: a device's named data items (byte strings under a name), saved
// with the device as record 4001. The model does not interpret them.
#pragma once

#include <cstdint>
#include <vector>

#include "qvtoolslib/countedptr.h"

class pStreamR;
class pStreamW;

constexpr int32_t kAuxInfoTag = 4001;
constexpr int32_t kAuxInfoVersion = 101;
constexpr int32_t kAuxEntryTag = 4002;
constexpr int32_t kAuxEntryVersion = 101;

struct AuxEntry {
  static constexpr int kNameSize = 252;
  char name[kNameSize] = {};
  int32_t size = 0;
  CountedArray<uint8_t> data;  // never null, also for size 0
};

// What get hands out: the entry's own bytes, {null, 0} when not found.
struct AuxData {
  const uint8_t* data = nullptr;
  int32_t size = 0;
};

class AuxInfo {
 public:
  virtual ~AuxInfo() = default;
  virtual void save(pStreamW& parent) = 0;
  // Exact, case-sensitive match of the name cut to 251 characters; the data
  // stays valid until the entry is replaced or the AuxInfo freed.
  virtual AuxData get(const char* name) = 0;
  // Replaces an entry of that name by a new one at the end of the list.
  virtual void set(const char* name, const void* data, int32_t size) = 0;
};

class AuxInfoImpl : public AuxInfo {
 public:
  AuxInfoImpl() = default;
  explicit AuxInfoImpl(pStreamR& parent);
  void save(pStreamW& parent) override;
  AuxData get(const char* name) override;
  void set(const char* name, const void* data, int32_t size) override;

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  const AuxEntry& entry(int32_t i) const { return *entries_[static_cast<size_t>(i)]; }

 private:
  std::vector<CountedPtr<AuxEntry>> entries_;
};

AuxInfo* newAuxInfo();
// Reads record 4001 at the reader's position.
AuxInfo* newAuxInfoFromStream(pStreamR& parent);
