/*
 * Keeps the list of display parameters and the display settings stored with it. The list owns its
 * entries through counted pointers and grows with blank ones when an index past the end is used.
 * Loading goes from the list record to one record per entry, and each level uses its own version
 * number to decide which later fields are present. Saving writes the current version with all
 * fields, so both sides must keep the same order.
 */
#include "model/dispparms.h"

#include <cstring>
#include <new>
#include <utility>

#include "model/blkparm.h"
#include "model/textfield.h"
#include "qvtoolslib/pstream.h"

void DispParm::copy(const DispParm& other) {
  // Copies the full field, including bytes behind the terminator, and then makes sure that it
  // ends.
  std::memcpy(blockName, other.blockName, kTextSize);
  blockName[kTextSize - 1] = '\0';
  copyString(code, other.code, kTextSize);
  write = other.write;
  monitor = other.monitor;
  user = other.user;
  tempUnit = other.tempUnit;
  spare = other.spare;
}

void DispParm::load(pStreamR& parent) {
  pStreamR r(parent);
  loadNameRecord(r, blockName);
  // Version 100 and below kept a 4-byte code.
  const int32_t codeSize = r.Version() <= 100 ? 4 : kTextSize;
  // A 4-byte code fills only the start of the field, so the rest must be zero for the text to end.
  std::memset(code, 0, kTextSize);
  r.ReadBytes(code, codeSize);
  code[kTextSize - 1] = '\0';
  r.ReadChar(write);
  r.ReadChar(monitor);
  // Values for records too old to hold these fields: before version 108 an entry loads with user
  // set to 1.
  tempUnit = 0;
  spare = 0;
  user = 1;
  if (r.Version() >= 103) r.ReadChar(tempUnit);
  if (r.Version() >= 104) r.ReadChar(spare);
  if (r.Version() >= 108) r.ReadChar(user);
}

void DispParm::save(pStreamW& parent) const {
  pStreamWChild w(parent, kDispParmTag, kDispParmVersion);
  saveNameRecord(w, blockName);
  w.Write(code, kTextSize);
  w.PutByte(write);
  w.PutByte(monitor);
  w.PutByte(tempUnit);
  w.PutByte(spare);
  w.PutByte(user);
}

DispParm* DispParmList::at(int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  return entries_[static_cast<size_t>(index)].get();
}

// Adds blank entries until the index exists: with 2 entries, index 4 adds three. It stops early
// when memory runs out, so callers must not assume that the index is valid afterwards.
void DispParmList::ensureSize(int32_t index) {
  while (index >= count()) {
    CountedPtr<DispParm> e(new (std::nothrow) DispParm());
    if (e.isEmpty()) return;
    entries_.push_back(e);
  }
}

void DispParmList::insertAt(int32_t index) {
  if (index < 0) return;
  // At or past the end, growing the list already creates the blank entry at this index, so nothing
  // more is inserted.
  if (index >= count()) {
    ensureSize(index);
    return;
  }
  CountedPtr<DispParm> e(new (std::nothrow) DispParm());
  if (e.isSet()) entries_.insert(entries_.begin() + index, e);
}

void DispParmList::removeAt(int32_t index) {
  if (index < 0 || index >= count()) return;
  entries_.erase(entries_.begin() + index);
}

void DispParmList::moveDown(int32_t index) {
  // The last entry has nothing below it, and unlike moveUp() this never grows the list.
  if (index < 0 || index >= count() - 1) return;
  std::swap(entries_[static_cast<size_t>(index)], entries_[static_cast<size_t>(index) + 1]);
}

// Moving up from just past the end puts a blank above the last entry: with 3 entries, index 3 adds
// a fourth and swaps it with the third.
void DispParmList::moveUp(int32_t index) {
  if (index < 1) return;
  ensureSize(index);
  // Still possible when ensureSize() ran out of memory.
  if (index >= count()) return;
  std::swap(entries_[static_cast<size_t>(index) - 1], entries_[static_cast<size_t>(index)]);
}

void DispParmList::renameBlock(const char* oldName, const char* newName) {
  for (auto& e : entries_) renameSourceName(e->blockName, oldName, newName);
}

// Makes new entries, so later edits in one list do not show in the other. Only the entries are
// copied; settings such as blankSeconds keep their values.
void DispParmList::assign(const DispParmList& other) {
  // Without this test, clear() would empty the source as well.
  if (&other == this) return;
  entries_.clear();
  for (const auto& src : other.entries_) {
    CountedPtr<DispParm> e(new (std::nothrow) DispParm());
    if (e.isEmpty()) return;
    e->copy(*src);
    entries_.push_back(e);
  }
}

// Replaces the entries. A setting that the record's version lacks keeps the value it had before
// the call.
void DispParmList::readFrom(pStreamR& parent) {
  pStreamR r(parent);
  int32_t n = 0;
  r.ReadChar(blankEnabled);
  r.ReadInt(blankSeconds);
  r.ReadInt(n);
  entries_.clear();
  // Each entry is a record of at least a header: the count never reads past
  // the record's bytes.
  for (int32_t i = 0; i < n && r.Remaining() > 0; ++i) {
    CountedPtr<DispParm> e(new (std::nothrow) DispParm());
    if (e.isEmpty()) return;
    e->load(r);
    entries_.push_back(e);
  }
  const int32_t v = r.Version();
  // Later versions added their fields at the end of the record, so these tests must stay in rising
  // order.
  if (v >= 102) {
    r.ReadChar(backlightEnabled);
    r.ReadInt(backlightSeconds);
  }
  if (v >= 105) {
    r.ReadChar(rotateEnabled);
    r.ReadInt(rotateSeconds);
    r.ReadChar(addDisplayBlock);
  }
  if (v >= 106) {
    r.ReadChar(returnEnabled);
    r.ReadInt(returnSeconds);
  }
  if (v >= 107) r.ReadChar(addKeypadLockBlock);
  if (v >= 108) {
    r.ReadChar(addAdminLockBlock);
    r.ReadChar(addBrightnessBlock);
  }
  if (v >= 109) r.ReadChar(autoBargraph);
}

void DispParmList::save(pStreamW& parent) const {
  pStreamWChild w(parent, kDispParmListTag, kDispParmListVersion);
  w.PutByte(blankEnabled);
  w.PutInt(blankSeconds);
  w.PutInt(count());
  for (const auto& e : entries_) e->save(w);
  w.PutByte(backlightEnabled);
  w.PutInt(backlightSeconds);
  w.PutByte(rotateEnabled);
  w.PutInt(rotateSeconds);
  w.PutByte(addDisplayBlock);
  w.PutByte(returnEnabled);
  w.PutInt(returnSeconds);
  w.PutByte(addKeypadLockBlock);
  w.PutByte(addAdminLockBlock);
  w.PutByte(addBrightnessBlock);
  w.PutByte(autoBargraph);
}
