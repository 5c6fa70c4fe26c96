// DaySlots: the on/off plan of one day in 96 quarter hours, as each line of
// a clock block holds it, with the state of a drag selection that paints
// on-periods in the timeline editor.
#pragma once

#include <cstdint>

class pStreamR;
class pStreamW;

// One on-period: start up to, not including, end.
class SlotRange {
 public:
  SlotRange() = default;
  SlotRange(int32_t start, int32_t end) : start_(start), end_(end) {}
  void clear() { start_ = end_ = 0; }
  int32_t start() const { return start_; }
  int32_t end() const { return end_; }
  int32_t length() const { return end_ - start_; }
  bool isEmpty() const { return start_ == end_; }

 private:
  int32_t start_ = 0;
  int32_t end_ = 0;
};

struct DaySlots {
  static constexpr int32_t kSlots = 96;      // quarter hours of a day
  static constexpr int32_t kStored = 130;    // slots[96..129] stay 0 and end every run
  static constexpr int32_t kRecordSize = 139;  // slots, changed, anchor, end
  // The form some writers stored: changed held in four bytes (its low byte
  // the flag), so anchor and end sit three bytes further on. Read, never
  // written.
  static constexpr int32_t kLongRecordSize = 142;

  uint8_t slots[kStored] = {};
  uint8_t changed = 0;  // 1 when the last editing operation changed a slot
  int32_t anchor = 0;   // fixed edge of the selection
  int32_t end = 0;      // moving edge; the selection is [min, max) of the two

  void clear();
  // The stored form at the reader's position: 130 slot bytes, changed,
  // anchor and end (139 bytes), or the 142-byte form when storedSize says so.
  void load(pStreamR& reader, int32_t storedSize = kRecordSize);
  // Always the 139-byte form.
  void save(pStreamW& writer) const;

  // Slot s, 0 (off) outside the stored slots.
  uint8_t at(int32_t s) const;
  bool isEmpty() const;
  int32_t countSet() const;
  // first..last inclusive, kept within 0..95.
  void clearRange(int32_t first, int32_t last);
  void setRange(int32_t first, int32_t last);
  // The n-th on-period (from 1); {0, 0} when there are fewer.
  SlotRange findRun(int32_t n) const;
  // Starts a drag at slot s; returns whether a slot changed.
  uint8_t selectAt(int32_t s);
  // Moves the selection's end to s (0..96); returns whether a slot changed.
  uint8_t extendSelection(int32_t s);
};
