/*
 * Name lists live here as a growable list of strings, as a record in a stream and as one flat blob
 * that is read in place. The blob holds a count, then one offset per entry, then the
 * NUL-terminated texts. isNameListBlob checks a blob before a list reads from it, so that Get can
 * follow the offsets unchecked. One form is made from another through Count and Get alone, with a
 * null entry written as an empty text.
 */
#include "qvtoolslib/namelist.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "qvtoolslib/textutil.h"

namespace {

// Only A to Z are folded, so other bytes must match exactly. Where one text is shorter, its 0
// differs from the other's character, which ends the loop before either is read past its end.
bool equalsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    const unsigned char la = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
    const unsigned char lb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
    if (la != lb) return false;
    if (ca == 0) return true;
  }
}

const char* orEmpty(const char* text) { return text ? text : ""; }

// Writes count, width and each entry padded to width with NULs.
void saveEntries(pStreamW& parent, const NameList& list) {
  pStreamWChild rec(parent, kNameListTag, kNameListVersion);
  const int32_t count = list.Count();
  size_t longest = 0;
  for (int32_t i = 0; i < count; ++i) longest = std::max(longest, strlen(orEmpty(list.Get(i))));
  // The width counts the longest text's terminator, so it is at least 1, which the reading
  // constructor demands. For "ab" and "cde" it is 4, and the body takes 8 + 2 * 4 = 16 bytes.
  const int32_t width = static_cast<int32_t>(longest) + 1;
  rec.PutInt(count);
  rec.PutInt(width);
  std::string entry;
  for (int32_t i = 0; i < count; ++i) {
    entry.assign(orEmpty(list.Get(i)));
    entry.resize(static_cast<size_t>(width), '\0');
    rec.Write(entry.data(), width);
  }
}

}  // namespace

void NameList::Save(pStreamW& parent) const { saveEntries(parent, *this); }

int32_t NameList::IndexOf(const char* name) const {
  if (name == nullptr) return -1;
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) {
    const char* entry = Get(i);
    if (entry != nullptr && equalsNoCase(entry, name)) return i;
  }
  return -1;
}

bool isNameListBlob(const void* data, int32_t size) {
  if (data == nullptr || size < 4) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const int64_t count = static_cast<int32_t>(fromWire32(bytes));
  // An entry needs at least 5 bytes, 4 for its offset and 1 for its NUL, so two entries need 14.
  // The product is made in 64 bits because the count comes from the data and may be huge.
  if (count < 0 || static_cast<int64_t>(size) < count * 5 + 4) return false;
  // Every position up to the last NUL has a terminator ahead of it.
  int64_t lastNul = size - 1;
  while (lastNul >= 0 && bytes[lastNul] != 0) --lastNul;
  const int64_t entriesStart = 4 + 4 * count;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t offset = static_cast<int32_t>(fromWire32(bytes + 4 + 4 * i));
    // An offset may point neither into the count and offset table nor behind the last NUL. With
    // "ab" and "" the texts start at 12 and the last NUL is at 15, so 12 and 15 pass and 16 fails.
    if (offset < entriesStart || offset > lastNul) return false;
  }
  return true;
}

NameListBlobImpl::NameListBlobImpl(const void* data, int32_t size) {
  if (!isNameListBlob(data, size)) return;
  // The bytes are not copied and must outlive the list; NameListBlob keeps a counted pointer to
  // its blob for this.
  data_ = static_cast<const uint8_t*>(data);
  count_ = static_cast<int32_t>(fromWire32(data_));
}

const char* NameListBlobImpl::Get(int32_t i) const {
  if (i < 0 || i >= count_) return nullptr;
  return reinterpret_cast<const char*>(data_ + fromWire32(data_ + 4 + 4 * static_cast<int64_t>(i)));
}

NameListBlob::NameListBlob(const CountedPtr<Blob>& blob)
    : NameListBlobImpl(blob ? blob->Data() : nullptr, blob ? blob->Size() : 0), blob_(blob) {}

const char* NameListSubset::Get(int32_t i) const {
  if (i < 0 || i >= Count() || !list_) return nullptr;
  return list_->Get(indices_[static_cast<size_t>(i)]);
}

NameListFrompStream::NameListFrompStream(pStreamR& record) {
  int32_t count = 0;
  int32_t width = 0;
  record.ReadInt(count);
  record.ReadInt(width);
  if (count <= 0 || width < 1) return;
  // Only whole entries that the body holds.
  const int64_t whole = record.Remaining() / width;
  // With width 4 and 10 bytes left, a count of 5 becomes 2. This also keeps the allocation below
  // within twice the bytes left.
  if (count > whole) count = static_cast<int32_t>(whole);
  if (count == 0) return;
  const size_t stride = static_cast<size_t>(width) + 1;
  entries_.reset(new (std::nothrow) char[stride * static_cast<size_t>(count)]);
  if (!entries_) return;
  for (int32_t i = 0; i < count; ++i) {
    char* entry = entries_.get() + stride * static_cast<size_t>(i);
    record.ReadBytes(entry, width);
    entry[width] = '\0';
  }
  count_ = count;
  width_ = width;
}

// An index out of range gives the nearest entry, where the blob, subset and mutable lists return
// null: of 3 entries, -1 gives the first and 7 the last.
const char* NameListFrompStream::Get(int32_t i) const {
  if (count_ <= 0) return nullptr;
  if (i < 0) i = 0;
  if (i >= count_) i = count_ - 1;
  return entries_.get() + (static_cast<size_t>(width_) + 1) * static_cast<size_t>(i);
}

void NameListFrompStream::Save(pStreamW& parent) const {
  pStreamWChild rec(parent, kNameListTag, kNameListVersion);
  rec.PutInt(count_);
  rec.PutInt(width_);
  for (int32_t i = 0; i < count_; ++i) rec.Write(Get(i), width_);
}

const char* MutableNameListImpl::Get(int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return names_[static_cast<size_t>(i)]->CStr();
}

void MutableNameListImpl::AddAll(const NameList& list) {
  // Adding a list to itself takes the entries it has now, not those it gains.
  const int32_t fixed = &list == this ? list.Count() : -1;
  for (int32_t i = 0; i < (fixed >= 0 ? fixed : list.Count()); ++i) Add(list.Get(i));
}

void MutableNameListImpl::Add(const char* text) {
  names_.emplace_back(newvlString(orEmpty(text)));
}

void MutableNameListImpl::Load(pStreamR& parent) {
  CountedPtr<NameList> read(readNameList(parent));
  names_.clear();
  if (read) AddAll(*read);
}

void MutableNameListImpl::Remove(int32_t i) {
  if (i < 0 || i >= Count()) return;
  names_.erase(names_.begin() + i);
}

MutableNameList* newMutableNameList() { return new (std::nothrow) MutableNameListImpl; }

NameList* readNameList(pStreamR& parent) {
  // Opening the child moves the parent past this record whatever its tag, so the next read starts
  // behind it. A length above 7 means that count and width, 4 bytes each, are both there.
  pStreamR record(parent);
  if (record.Tag() == kNameListTag && record.Length() > 7) return new (std::nothrow) NameListFrompStream(record);
  return new (std::nothrow) EmptyNameList;
}

int64_t nameListBlobSize(const NameList& list) {
  const int32_t count = list.Count();
  int64_t size = 4 + 4 * static_cast<int64_t>(count);
  for (int32_t i = 0; i < count; ++i) size += static_cast<int64_t>(strlen(orEmpty(list.Get(i)))) + 1;
  return size;
}

bool nameListToBlob(const NameList& list, void* buffer, int64_t size) {
  if (buffer == nullptr || size < nameListBlobSize(list)) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  const int32_t count = list.Count();
  toWire32(static_cast<uint32_t>(count), out);
  // The texts start right behind the offset table: "ab" at 4 + 4 * 2 = 12 and a following "" at 12
  // + 3 = 15, which ends the blob at 16 bytes.
  int64_t offset = 4 + 4 * static_cast<int64_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    const char* entry = orEmpty(list.Get(i));
    const size_t n = strlen(entry) + 1;
    toWire32(static_cast<uint32_t>(offset), out + 4 + 4 * static_cast<int64_t>(i));
    memcpy(out + offset, entry, n);
    offset += static_cast<int64_t>(n);
  }
  return true;
}

NameList* newNameListBlob(const NameList& list) {
  const int64_t size = nameListBlobSize(list);
  // A blob's size is an int32_t, so a list too large for that ends as an empty one, as it does
  // when no blob can be had.
  CountedPtr<Blob> blob(size <= INT32_MAX ? newBlobImpl(static_cast<int32_t>(size)) : nullptr);
  if (!blob || !nameListToBlob(list, blob->Data(), blob->Size())) return new (std::nothrow) EmptyNameListBlob(blob);
  return new (std::nothrow) NameListBlob(blob);
}

NameList* newNameListBlob(const CountedPtr<Blob>& blob) {
  if (!blob || !isNameListBlob(blob->Data(), blob->Size())) return new (std::nothrow) EmptyNameListBlob(blob);
  return new (std::nothrow) NameListBlob(blob);
}

NameList* newNameListSubset(const NameList& list, const std::vector<int32_t>& indices) {
  // The subset reads from a packed copy, so later changes to list do not reach it.
  CountedPtr<NameList> packed(newNameListBlob(list));
  return new (std::nothrow) NameListSubset(packed, indices);
}

bool nameListEquals(const NameList& a, const NameList& b) {
  const int32_t count = a.Count();
  if (count != b.Count()) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (strcmp(orEmpty(a.Get(i)), orEmpty(b.Get(i))) != 0) return false;
  }
  return true;
}

std::vector<int32_t>& nameListCollect(std::vector<int32_t>& out, const NameList& list, const NameList& names) {
  out.clear();
  const int32_t count = names.Count();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t at = list.IndexOf(names.Get(i));
    // A name that list lacks leaves no gap in out, so positions in out need not match those in
    // names; a name given twice gives its index twice.
    if (at >= 0) out.push_back(at);
  }
  return out;
}
