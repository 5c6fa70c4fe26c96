/*
 * Holds one point's samples in memory, a vector per segment, and hands them out singly or as a
 * whole array. Both factories fill the vectors in the constructor, by copying from a history or by
 * taking over samples already made. No method changes them later, so the pointers handed out stay
 * valid until the series is deleted.
 */
#include "Hist/parmhistdata.h"

#include <utility>
#include <vector>

#include "Hist/histdata.h"

namespace {

// Filled once, read-only afterwards.
class ParmHistDataImpl : public ParmHistData {
 public:
  explicit ParmHistDataImpl(std::vector<std::vector<ParmHistSample>> segments) : segments_(std::move(segments)) {}
  explicit ParmHistDataImpl(const HistData& history) {
    const int32_t segments = history.GetSegmentCount();
    // A negative count gives an empty series; cast to size_t it would ask for a huge one.
    segments_.resize(segments > 0 ? static_cast<size_t>(segments) : 0);
    for (int32_t s = 0; s < segments; ++s) {
      std::vector<ParmHistSample>& samples = segments_[static_cast<size_t>(s)];
      const int32_t n = history.GetRecordCount(s);
      samples.reserve(n > 0 ? static_cast<size_t>(n) : 0);
      for (int32_t r = 0; r < n; ++r) {
        // Only point 0 is read, so the history must already be narrowed to the wanted point.
        const HistPointValue v = history.GetValue(s, r, 0);
        samples.push_back(ParmHistSample{history.GetRecordTime(s, r), v.average, v.minimum, v.maximum});
      }
    }
  }
  int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments_.size()); }
  int32_t GetSampleCount(int32_t segment) const override {
    return inRange(segment) ? static_cast<int32_t>(segments_[static_cast<size_t>(segment)].size()) : 0;
  }
  const ParmHistSample* GetSample(int32_t segment, int32_t index) const override {
    if (!inRange(segment) || index < 0 || index >= GetSampleCount(segment)) return nullptr;
    return &segments_[static_cast<size_t>(segment)][static_cast<size_t>(index)];
  }
  const ParmHistSample* GetSamples(int32_t segment) const override {
    // For an empty segment the pointer may or may not be null, so readers must go by
    // GetSampleCount.
    return inRange(segment) ? segments_[static_cast<size_t>(segment)].data() : nullptr;
  }

 private:
  bool inRange(int32_t segment) const { return segment >= 0 && segment < GetSegmentCount(); }
  std::vector<std::vector<ParmHistSample>> segments_;
};

}  // namespace

ParmHistData* newParmHistData(const HistData& history) { return new ParmHistDataImpl(history); }

ParmHistData* newParmHistData(std::vector<std::vector<ParmHistSample>> segments) {
  return new ParmHistDataImpl(std::move(segments));
}
