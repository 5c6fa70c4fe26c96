#include "Hist/histstepcache.h"

#include <algorithm>
#include <cstring>

#include "Hist/histaccumulator.h"
#include "Hist/histblob.h"
#include "Hist/histlevel.h"
#include "Hist/histviews.h"
#include "qvtoolslib/bytes.h"

namespace {

// A moving window of step k uses k phases of the store's record numbers in
// turn (six for 8 hours at about 1000 samples of 5-second records); each
// run holds up to a whole answer, so few are kept: past them the oldest
// goes, and a window of a larger step folds afresh each time.
constexpr size_t kMaxRuns = 8;

int64_t recordBytes(int32_t points) { return 8 + 12 * static_cast<int64_t>(points); }

// The views' own answer, for the stores that the kept steps do not cover.
Blob* viewsQuery(const HistFile& store, const HistTimeSpan& window, int32_t dt, const std::vector<int32_t>& wanted,
                 int32_t* segments, int32_t* records) {
  CountedPtr<HistData> level(createHistDataLevel(&store, dt));
  CountedPtr<HistData> points(createHistDataPoints(level.get(), wanted));
  CountedPtr<HistData> time(createHistDataTime(points.get(), window));
  CountedPtr<HistData> step(createHistDataDT(time.get(), dt));
  *segments = step->GetSegmentCount();
  *records = step->GetTotalRecordCount();
  return writeHistDataBlob(*step);
}

// The coarsest level whose interval exceeds dt by at most a quarter, as
// the level view picks it.
int32_t levelFor(const HistFile& store, int32_t segment, int32_t dt) {
  const int64_t bound = static_cast<int64_t>(dt) * 5 / 4;
  int32_t n = store.GetLevelCount(segment) - 1;
  while (n >= 1 && store.GetLevelInterval(segment, n) > bound) --n;
  return n < 1 ? 0 : n;
}

}  // namespace

// The segments as the time view cuts them out of the level and points
// views: false when a level that the cut reads holds no record (the views
// then read the present time for one), which leaves the query to them.
bool HistStepCache::cutsOf(const HistFile& store, const HistTimeSpan& window, int32_t dt,
                           std::vector<Cut>& cuts) const {
  const int32_t count = store.GetSegmentCount();
  std::vector<int32_t> levels(static_cast<size_t>(count));
  for (int32_t s = 0; s < count; ++s) {
    levels[static_cast<size_t>(s)] = levelFor(store, s, dt);
    if (store.GetLevelRecordCount(s, levels[static_cast<size_t>(s)]) <= 0) return false;
  }
  // As the time view: the whole store when the window covers it, else every
  // segment the window meets, cut at both of its ends, those it leaves
  // without records dropped.
  auto cut = [&](int32_t s, bool whole) {
    const int32_t level = levels[static_cast<size_t>(s)];
    uint64_t serial = 0;
    const HistLevel& records = *store.GetLevelRecords(s, level, &serial);
    const int32_t n = records.Count();
    int32_t first = 0;
    int32_t last = n - 1;
    if (!whole) {
      for (int32_t r = 0; r < n; ++r) {
        if (records.Time(r) >= window.start) {
          first = r;
          break;
        }
      }
      last = 0;
      for (int32_t r = n - 1; r > 0; --r) {
        if (records.Time(r) <= window.end) {
          last = r;
          break;
        }
      }
      if (last < first) return;
    }
    // Records under half a second apart report an interval of 0: the step
    // takes them as one a second.
    const int64_t interval = std::max<int64_t>(1, store.GetLevelInterval(s, level));
    const int64_t k = std::max<int64_t>(1, (dt + interval - 1) / interval);
    const int64_t k32 = std::min<int64_t>(k, INT32_MAX);
    cuts.push_back(Cut{s, level, first, last, k32, static_cast<int32_t>(std::min<int64_t>(interval * k, INT32_MAX))});
  };
  const int32_t relation = store.GetTimeSpan().Relation(window);
  if (relation == 0) return true;
  for (int32_t s = 0; s < count; ++s) {
    if (relation == 4 || store.GetSegmentTimeSpan(s).Relation(window) != 0) cut(s, relation == 4);
  }
  return true;
}

void HistStepCache::wantedChanged(const std::vector<int32_t>& wanted) {
  wanted_ = wanted;
  names_.release();
  runs_.clear();
  scratch_.assign(wanted.size(), HistPointValue{});
}

Blob* HistStepCache::Query(const HistFile& store, const HistTimeSpan& window, int32_t dt,
                           const std::vector<int32_t>& wanted, int32_t* segments, int32_t* records) {
  *segments = 0;
  *records = 0;
  if (store.IsEmpty() || wanted.empty()) return writeHistDataBlob(EmptyHistData());
  // A point the store does not hold reads as blank in the points view.
  const int32_t held = store.GetPointCount();
  const bool known = std::all_of(wanted.begin(), wanted.end(), [&](int32_t p) { return p >= 0 && p < held; });
  std::vector<Cut> cuts;
  if (!known || !cutsOf(store, window, dt, cuts)) return viewsQuery(store, window, dt, wanted, segments, records);
  // No segment, or a first segment without records: the time view is empty.
  if (cuts.empty() || cuts.front().Count() == 0) return writeHistDataBlob(EmptyHistData());
  if (wanted != wanted_ || !names_) wantedChanged(wanted);
  if (!names_) names_.reset(newNameListSubset(store.GetPointNames(), wanted));
  const auto points = static_cast<int32_t>(wanted.size());
  const int64_t record = recordBytes(points);
  const auto count = static_cast<int32_t>(cuts.size());
  const int64_t listOffset = kHistBlobHeadSize + 4 * static_cast<int64_t>(count);
  int64_t size = listOffset + nameListBlobSize(*names_);
  int64_t steps = 0;
  for (const Cut& c : cuts) {
    size += kHistBlobSegmentHeadSize + c.Steps() * record;
    steps += c.Steps();
  }
  *segments = count;
  *records = static_cast<int32_t>(std::min<int64_t>(steps, INT32_MAX));
  if (size > INT32_MAX) return nullptr;
  Blob* blob = newBlobImpl(static_cast<int32_t>(size));
  if (!blob) return nullptr;
  uint8_t* out = blob->Data();
  storeLE32(out + 0, kHistBlobMagic1);
  storeLE32(out + 4, kHistBlobMagic2);
  storeLE32(out + 8, static_cast<uint32_t>(kHistBlobKindData));
  storeLE32(out + 12, static_cast<uint32_t>(kHistBlobVersion));
  std::memcpy(out + 16, store.GetDeviceKey(), kHistDeviceKeySize);
  storeLE32(out + 160, static_cast<uint32_t>(points));
  storeLE32(out + 164, static_cast<uint32_t>(count));
  storeLE32(out + 168, static_cast<uint32_t>(listOffset));
  nameListToBlob(*names_, out + listOffset, size - listOffset);
  uint8_t* at = out + listOffset + nameListBlobSize(*names_);
  for (int32_t s = 0; s < count; ++s) {
    const Cut& c = cuts[static_cast<size_t>(s)];
    storeLE32(out + kHistBlobHeadSize + 4 * s, static_cast<uint32_t>(at - out));
    storeLE32(at, static_cast<uint32_t>(c.interval));
    storeLE32(at + 4, static_cast<uint32_t>(c.Steps()));
    storeLE32(at + 8, static_cast<uint32_t>(points));
    at = writeSteps(store, c, at + kHistBlobSegmentHeadSize);
  }
  return blob;
}

HistStepCache::Run& HistStepCache::runFor(uint64_t serial, const Cut& cut, int64_t start) {
  ++uses_;
  const int64_t phase = start % cut.k;
  Run* oldest = nullptr;
  for (Run& run : runs_) {
    if (run.serial == serial && run.level == cut.level && run.k == cut.k && run.phase == phase) {
      run.used = uses_;
      // A window that moved back starts the run again.
      if (run.start > start) {
        run.bytes.clear();
        run.head = 0;
        run.start = start;
      }
      return run;
    }
    if (oldest == nullptr || run.used < oldest->used) oldest = &run;
  }
  Run* run = oldest;
  if (runs_.size() < kMaxRuns) run = &runs_.emplace_back();
  *run = Run{serial, cut.level, cut.k, phase, start, 0, std::move(run->bytes), uses_};
  run->bytes.clear();
  return *run;
}

uint8_t* HistStepCache::writeSteps(const HistFile& store, const Cut& cut, uint8_t* out) {
  uint64_t serial = 0;
  const HistLevel& level = *store.GetLevelRecords(cut.segment, cut.level, &serial);
  const auto record = static_cast<size_t>(recordBytes(static_cast<int32_t>(wanted_.size())));
  const int64_t whole = cut.Count() / cut.k;
  const int64_t rest = cut.Count() % cut.k;
  const int64_t start = level.Dropped() + cut.first;
  Run& run = runFor(serial, cut, start);
  // Step records that fold records before the window go.
  const auto gone = static_cast<size_t>((start - run.start) / cut.k);
  const size_t held = (run.bytes.size() - run.head) / record;
  if (gone >= held) {
    run.bytes.clear();
    run.head = 0;
  } else {
    run.head += gone * record;
  }
  run.start = start;
  if (run.head > run.bytes.size() / 2) {
    run.bytes.erase(run.bytes.begin(), run.bytes.begin() + static_cast<std::ptrdiff_t>(run.head));
    run.head = 0;
  }
  for (auto i = static_cast<int64_t>((run.bytes.size() - run.head) / record); i < whole; ++i) {
    const size_t end = run.bytes.size();
    run.bytes.resize(end + record);
    fold(level, static_cast<int32_t>(cut.first + i * cut.k), static_cast<int32_t>(cut.k), run.bytes.data() + end);
  }
  const size_t bytes = static_cast<size_t>(whole) * record;
  if (bytes > 0) std::memcpy(out, run.bytes.data() + run.head, bytes);
  out += bytes;
  if (rest > 0) {
    fold(level, static_cast<int32_t>(cut.first + whole * cut.k), static_cast<int32_t>(rest), out);
    out += record;
  }
  return out;
}

// The step view's fold: the wanted points of each record gathered, then
// summed in record order.
void HistStepCache::fold(const HistLevel& level, int32_t index, int32_t count, uint8_t* out) {
  const auto points = static_cast<int32_t>(wanted_.size());
  HistAccumulator sums(points);
  for (int32_t r = index; r < index + count; ++r) {
    sums.AddTime(level.Time(r));
    const HistPointValue* all = level.Values(r);
    for (int32_t p = 0; p < points; ++p) scratch_[static_cast<size_t>(p)] = all[wanted_[static_cast<size_t>(p)]];
    sums.AddValues(scratch_.data());
  }
  storeLE64(out, static_cast<uint64_t>(sums.Mean()));
  out += 8;
  const HistPointValue* values = sums.Values();
  for (int32_t p = 0; p < points; ++p, out += 12) {
    storeLE32(out, floatBits(values[p].average));
    storeLE32(out + 4, floatBits(values[p].minimum));
    storeLE32(out + 8, floatBits(values[p].maximum));
  }
}
