/*
 * Keeps the on/off slots of a day together with a selection that runs from anchor to end, and
 * edits runs of set slots by moving that selection. selectAt places the selection over an existing
 * run or starts an empty one, and extendSelection then drags its end and updates the slots.
 * Selection edges lie between slots, so a range is half open, and changed tells whether slots were
 * altered.
 */
#include "model/dayslots.h"

#include <algorithm>
#include <cstring>

#include "qvtoolslib/pstream.h"

namespace {

// Selection edges run over 0..96; slot indices over 0..95.
int32_t clampEdge(int32_t e) { return std::clamp(e, 0, DaySlots::kSlots); }
int32_t clampSlot(int32_t s) { return std::clamp(s, 0, DaySlots::kSlots - 1); }

// Works in both directions: for edges 6 and 3, slots 3, 4 and 5 are inside.
bool inside(int32_t i, int32_t a, int32_t b) { return i >= std::min(a, b) && i < std::max(a, b); }

}  // namespace

void DaySlots::clear() {
  std::memset(slots, 0, sizeof slots);
  changed = 0;
  anchor = 0;
  end = 0;
}

void DaySlots::load(pStreamR& reader, int32_t storedSize) {
  reader.ReadBytes(slots, kStored);
  reader.ReadChar(changed);
  if (storedSize == kLongRecordSize) reader.Skip(3);  // the rest of a four-byte changed
  reader.ReadInt(anchor);
  reader.ReadInt(end);
  // A file must not move the selection or the run ends outside the day.
  std::memset(slots + kSlots, 0, kStored - kSlots);
  anchor = clampEdge(anchor);
  end = clampEdge(end);
}

void DaySlots::save(pStreamW& writer) const {
  writer.Write(slots, kStored);
  writer.PutByte(changed);
  writer.PutInt(anchor);
  writer.PutInt(end);
}

// Gives 0 outside the stored bytes, so selectAt can look at s - 1 and s + 1 without bounds checks
// of its own.
uint8_t DaySlots::at(int32_t s) const { return s >= 0 && s < kStored ? slots[s] : 0; }

bool DaySlots::isEmpty() const { return countSet() == 0; }

int32_t DaySlots::countSet() const {
  int32_t n = 0;
  for (int32_t s = 0; s < kSlots; ++s) n += slots[s] != 0 ? 1 : 0;
  return n;
}

// Both ends are inclusive here, unlike selection edges. changed is raised but not lowered.
void DaySlots::clearRange(int32_t first, int32_t last) {
  for (int32_t s = std::max(first, 0); s <= std::min(last, kSlots - 1); ++s) {
    if (slots[s] != 0) {
      slots[s] = 0;
      changed = 1;
    }
  }
}

void DaySlots::setRange(int32_t first, int32_t last) {
  for (int32_t s = std::max(first, 0); s <= std::min(last, kSlots - 1); ++s) {
    if (slots[s] == 0) {
      slots[s] = 1;
      changed = 1;
    }
  }
}

SlotRange DaySlots::findRun(int32_t n) const {
  int32_t count = 0;
  int32_t s = 0;
  while (s < kSlots) {
    if (slots[s] == 0) {
      ++s;
      continue;
    }
    int32_t e = s;
    while (e < kSlots && slots[e] != 0) ++e;
    // Runs are counted from 1 and returned half open: with slots 8 to 11 and 20 set, n = 2 gives
    // 20 to 21.
    if (++count == n) return SlotRange(s, e);
    s = e;
  }
  return SlotRange();
}

// Slots the selection leaves are cleared and slots it gains are set; those in both are untouched.
// With anchor 10 and end 14, moving to 8 clears 10 to 13 and sets 8 and 9.
uint8_t DaySlots::extendSelection(int32_t s) {
  s = clampEdge(s);
  const int32_t a = clampEdge(anchor);
  const int32_t oldEnd = clampEdge(end);
  changed = 0;
  const int32_t lo = std::min({a, oldEnd, s});
  const int32_t hi = std::max({a, oldEnd, s});
  for (int32_t i = lo; i < hi; ++i) {
    const bool wasIn = inside(i, a, oldEnd);
    const bool isIn = inside(i, a, s);
    if (wasIn && !isIn && slots[i] != 0) {
      slots[i] = 0;
      changed = 1;
    } else if (isIn && !wasIn && slots[i] == 0) {
      slots[i] = 1;
      changed = 1;
    }
  }
  anchor = a;
  end = s;
  return changed;
}

uint8_t DaySlots::selectAt(int32_t s) {
  s = clampSlot(s);
  if (at(s) == 0 && at(s - 1) == 0) {
    anchor = end = s;
    changed = 0;
    return 0;
  }
  // On a run or just behind one: take in the run (and a one-slot gap).
  int32_t f = s;
  while (f > 0 && at(f - 1) != 0) --f;
  int32_t e = s + 1;
  if (at(s + 1) != 0) {
    e = s + 2;
    while (e < kSlots && at(e) != 0) ++e;
  }
  // The edge nearer to s becomes the moving end. For a run from 10 to 20, s = 12 anchors at 20 and
  // clears 10 and 11; s = 17 anchors at 10 and clears 17 to 19.
  if (s < (f + e) / 2) {
    anchor = e;
    end = f;
  } else {
    anchor = f;
    end = e;
  }
  return extendSelection(s);
}
