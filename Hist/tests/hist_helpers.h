// Histories built by hand for the tests: times counted from HistNoTime, a
// history over plain vectors that uses the defaults of the read interface,
// and exact bytes of blobs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Hist/histdata.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/namelist.h"

// HistNoTime plus s seconds.
// The bytes a blob holds.
inline std::vector<uint8_t> bytesOf(Blob* blob) {
  return std::vector<uint8_t>(blob->Data(), blob->Data() + blob->Size());
}

inline HistTime T(double s) { return HistNoTime + static_cast<int64_t>(s * 10000000.0); }

inline HistPointValue V(float average, float minimum, float maximum) {
  return HistPointValue{average, minimum, maximum};
}

struct VecRecord {
  HistTime time;
  std::vector<HistPointValue> values;
};
using VecSegment = std::vector<VecRecord>;

// Records at the given seconds, each point p holding {s + p, s + p - 1, s + p + 1}.
inline VecSegment secondsSegment(const std::vector<double>& seconds, int32_t points) {
  VecSegment segment;
  for (double s : seconds) {
    VecRecord r{T(s), {}};
    for (int32_t p = 0; p < points; ++p) {
      const auto v = static_cast<float>(s + p);
      r.values.push_back(V(v, v - 1, v + 1));
    }
    segment.push_back(r);
  }
  return segment;
}

// n records every step seconds from start.
inline VecSegment evenSegment(double start, double step, int32_t n, int32_t points) {
  std::vector<double> seconds;
  for (int32_t i = 0; i < n; ++i) seconds.push_back(start + step * i);
  return secondsSegment(seconds, points);
}

inline NameList* namesOf(const std::vector<std::string>& names) {
  MutableNameList* list = newMutableNameList();
  for (const auto& n : names) list->Add(n.c_str());
  return list;
}

// Only slots 1 to 6 of its own: everything else is the interface's default.
class VecHistData : public LeveledHistData {
 public:
  VecHistData(const std::vector<std::string>& names, std::vector<VecSegment> segments)
      : names_(namesOf(names)), segments_(std::move(segments)) {
    makeHistDeviceKey(key_, "ctl", "comm", 7);
  }
  // Another device of the same controller and comm.
  void SetAddress(int32_t address) { makeHistDeviceKey(key_, "ctl", "comm", address); }
  const HistDeviceKey* GetDeviceKey() const override { return &key_; }
  const NameList& GetPointNames() const override { return *names_; }
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments_.size()); }
  int32_t GetLevelCount(int32_t) const override { return 1; }
  int32_t GetLevelRecordCount(int32_t s, int32_t) const override {
    return static_cast<int32_t>(segments_.at(static_cast<size_t>(s)).size());
  }
  HistTime GetLevelRecordTime(int32_t s, int32_t, int32_t r) const override { return at(s, r).time; }
  HistPointValue GetLevelValue(int32_t s, int32_t, int32_t r, int32_t p) const override {
    return at(s, r).values.at(static_cast<size_t>(p));
  }

 private:
  const VecRecord& at(int32_t s, int32_t r) const {
    return segments_.at(static_cast<size_t>(s)).at(static_cast<size_t>(r));
  }

  HistDeviceKey key_;
  CountedPtr<NameList> names_;
  std::vector<VecSegment> segments_;
};

// Little-endian bytes appended field by field, for blobs written by hand.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& f32(float v) { return u32(floatBits(v)); }
  // A text in a field of n bytes, zero-padded.
  Bytes& text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return *this;
  }
  Bytes& cstr(const std::string& s) { return text(s, s.size() + 1); }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
};
