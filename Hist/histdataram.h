// The recorder's in-memory store of one device's history: written record by
// record through HistDataWriter, read through LeveledHistData. Every segment
// keeps, beside its records, coarser levels in which ten records of one
// level fold into one record of the next.
#pragma once

#include <cstdint>

#include "Hist/histdata.h"

class HistDataWriter {
 public:
  // Closes every segment first.
  virtual ~HistDataWriter() = default;
  // Ends the open segment (folding what its levels gathered); the next
  // AddRecord starts a new one.
  virtual void CloseSegment() = 0;
  // values holds one HistPointValue per point.
  virtual void AddRecord(HistTime t, const HistPointValue* values) = 0;
  // Drops every record older than t, oldest segments first.
  virtual void TrimBefore(HistTime t) = 0;
  // Bytes of the records as taken: 8 + 12 x points each.
  virtual int32_t GetDataSize() const = 0;
  // Returns the segment count.
  virtual int32_t CloseAll() = 0;
};

class HistLevel;

class HistFile : public HistDataWriter, public LeveledHistData {
 public:
  // The records of one level of a segment, read in place by a reader that
  // keeps what it made of them between queries; null outside the store.
  // *serial names the segment for the store's whole life (no two segments
  // share one), and with HistLevel::Dropped a record keeps its number
  // however much is trimmed.
  virtual const HistLevel* GetLevelRecords(int32_t segment, int32_t level, uint64_t* serial) const = 0;
};

// A store with no segment; the key and the names are copied.
HistFile* createHistDataRAM(const HistDeviceKey& key, const NameList& pointNames);
