// The recorder's answer to a history query, made from the step records of
// earlier queries where it can. A live chart moves its window a little at a
// time while the store grows at its new end and is trimmed at its old one:
// a step record folds the same store records in both queries, so it is
// folded once and kept, and a query folds only the records that came since.
//
// The blob is byte for byte the one the views make (level, points, time
// window and step views, then writeHistDataBlob); a store whose levels hold
// no record where a view would read one is answered by the views themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "Hist/histdataram.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"

class HistStepCache {
 public:
  // The blob of the query (null when it is too large for one blob) and the
  // stepped history's segment and record counts.
  Blob* Query(const HistFile& store, const HistTimeSpan& window, int32_t dt, const std::vector<int32_t>& wanted,
              int32_t* segments, int32_t* records);

 private:
  // Consecutive step records of one segment level, each k store records
  // from record number start on, in the blob's record layout.
  struct Run {
    uint64_t serial = 0;
    int32_t level = 0;
    int64_t k = 0;
    int64_t phase = 0;  // start modulo k
    int64_t start = 0;  // record number of the first kept step record
    size_t head = 0;    // bytes before the first kept step record
    std::vector<uint8_t> bytes;
    uint64_t used = 0;
  };
  // One segment of the stepped history: store records first..last of the
  // level (last < first: none), k to a step record.
  struct Cut {
    int32_t segment;
    int32_t level;
    int32_t first;
    int32_t last;
    int64_t k;
    int32_t interval;
    int32_t Count() const { return last < first ? 0 : last - first + 1; }
    int32_t Steps() const { return static_cast<int32_t>((Count() + k - 1) / k); }
  };

  bool cutsOf(const HistFile& store, const HistTimeSpan& window, int32_t dt, std::vector<Cut>& cuts) const;
  Run& runFor(uint64_t serial, const Cut& cut, int64_t start);
  // Writes the cut's step records at out; returns the byte after them.
  uint8_t* writeSteps(const HistFile& store, const Cut& cut, uint8_t* out);
  // One step record of count records of the level from index, at out.
  void fold(const HistLevel& level, int32_t index, int32_t count, uint8_t* out);
  void wantedChanged(const std::vector<int32_t>& wanted);

  std::vector<int32_t> wanted_;
  CountedPtr<NameList> names_;  // the wanted points' names as the blob lists them
  std::vector<Run> runs_;
  std::vector<HistPointValue> scratch_;
  uint64_t uses_ = 0;
};
