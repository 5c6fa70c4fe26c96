/*
 * Holds named byte strings as separately owned entries in list order, which is also the order they
 * are saved in. Loading and setting both make their entries with makeEntry, which cuts the name
 * and gives a zeroed buffer. get and set cut the asked name the same way before comparing, so an
 * overlong name finds the entry it was stored under.
 */
#include "model/defs/auxinfo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"

namespace {

AuxEntry* makeEntry(const char* name, int32_t size) {
  auto* e = new AuxEntry;
  copyString(e->name, name, AuxEntry::kNameSize);
  e->size = std::max(size, 0);
  // One byte is allocated for size 0 so that data is not null; the () zeroes the buffer, so bytes
  // not filled later read as 0.
  e->data.reset(new uint8_t[static_cast<size_t>(e->size > 0 ? e->size : 1)]());
  return e;
}

}  // namespace

AuxInfoImpl::AuxInfoImpl(pStreamR& parent) {
  pStreamR r(parent);
  int32_t n = 0;
  r.ReadInt(n);
  // Every entry is a record of at least a header: stop where the bytes end,
  // whatever count the file claims.
  for (int32_t i = 0; i < n && r.Remaining() > 0; ++i) {
    pStreamR er(r);
    char name[AuxEntry::kNameSize] = {};
    int32_t size = 0;
    er.ReadBytes(name, AuxEntry::kNameSize);
    // The name is read raw, so its last byte is forced to NUL before makeEntry copies it as a
    // string.
    name[AuxEntry::kNameSize - 1] = '\0';
    er.ReadInt(size);
    // Never more than the record holds.
    size = std::clamp(size, 0, er.Remaining());
    AuxEntry* e = makeEntry(name, size);
    er.ReadBytes(e->data.get(), size);
    entries_.emplace_back(e);
  }
}

void AuxInfoImpl::save(pStreamW& parent) {
  pStreamWChild w(parent, kAuxInfoTag, kAuxInfoVersion);
  w.PutInt(count());
  for (const auto& e : entries_) {
    pStreamWChild ew(w, kAuxEntryTag, kAuxEntryVersion);
    ew.Write(e->name, AuxEntry::kNameSize);
    ew.PutInt(e->size);
    ew.Write(e->data.get(), e->size);
  }
}

AuxData AuxInfoImpl::get(const char* name) {
  char key[AuxEntry::kNameSize];
  copyString(key, name, sizeof key);
  for (const auto& e : entries_) {
    if (std::strcmp(e->name, key) == 0) return AuxData{e->data.get(), e->size};
  }
  return AuxData{};
}

void AuxInfoImpl::set(const char* name, const void* data, int32_t size) {
  char key[AuxEntry::kNameSize];
  copyString(key, name, sizeof key);
  auto old = std::find_if(entries_.begin(), entries_.end(),
                          [&](const CountedPtr<AuxEntry>& e) { return std::strcmp(e->name, key) == 0; });
  if (old != entries_.end()) entries_.erase(old);
  AuxEntry* e = makeEntry(key, size);
  // Null data leaves an entry of the given size filled with zeros.
  if (data != nullptr && e->size > 0) std::memcpy(e->data.get(), data, static_cast<size_t>(e->size));
  entries_.emplace_back(e);
}

AuxInfo* newAuxInfo() { return new (std::nothrow) AuxInfoImpl(); }

AuxInfo* newAuxInfoFromStream(pStreamR& parent) { return new (std::nothrow) AuxInfoImpl(parent); }
