// Name lists: read-only indexed lists of texts (block, device and channel
// names, folder entries, ports) that differ only in where the texts live.
//
// Stored forms:
// - list blob: i32 count, i32 offset[count] (from the blob's start), then
//   the NUL-terminated entries;
// - record 20002 version 100: i32 count, i32 width (longest entry + 1), then
//   count entries of width bytes each, NUL-padded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/tokens.h"
#include "qvtoolslib/vlstring.h"

constexpr int32_t kNameListTag = 20002;
constexpr int32_t kNameListVersion = 100;

class NameList : public ITokens {
 public:
  int32_t Count() const override = 0;
  const char* Item(int32_t i) const final { return Get(i); }
  // The i-th text, owned by the list; null for an index out of range.
  virtual const char* Get(int32_t i) const = 0;
  // Writes the list as a child record 20002 of parent.
  virtual void Save(pStreamW& parent) const;

  // The first entry equal to name ignoring case, or -1.
  int32_t IndexOf(const char* name) const;
};

class MutableNameList : public NameList {
 public:
  virtual void AddAll(const NameList& list) = 0;
  virtual void Add(const char* text) = 0;
  // Replaces the entries with those of the record 20002 at the parent's
  // position (no entries when the record is not a name list).
  virtual void Load(pStreamR& parent) = 0;
  // Out of range does nothing.
  virtual void Remove(int32_t i) = 0;
};

class EmptyNameList : public NameList {
 public:
  int32_t Count() const override { return 0; }
  const char* Get(int32_t) const override { return nullptr; }
};

// A blob that was not a valid list blob.
class EmptyNameListBlob : public EmptyNameList {
 public:
  explicit EmptyNameListBlob(const CountedPtr<Blob>& blob) : blob_(blob) {}

 private:
  CountedPtr<Blob> blob_;
};

// A list over a list blob's bytes that someone else owns and keeps alive.
// Bytes that are not a whole, valid list blob read as the empty list.
class NameListBlobImpl : public NameList {
 public:
  NameListBlobImpl(const void* data, int32_t size);
  int32_t Count() const override { return count_; }
  const char* Get(int32_t i) const override;

 private:
  const uint8_t* data_ = nullptr;
  int32_t count_ = 0;
};

// A list over a counted list blob.
class NameListBlob : public NameListBlobImpl {
 public:
  explicit NameListBlob(const CountedPtr<Blob>& blob);

 private:
  CountedPtr<Blob> blob_;
};

// Selected entries of another list, by index.
class NameListSubset : public NameList {
 public:
  NameListSubset(const CountedPtr<NameList>& list, const std::vector<int32_t>& indices)
      : list_(list), indices_(indices) {}
  int32_t Count() const override { return static_cast<int32_t>(indices_.size()); }
  const char* Get(int32_t i) const override;

 private:
  CountedPtr<NameList> list_;
  std::vector<int32_t> indices_;
};

// The entries of a record 20002, copied out of it. Each entry is kept with
// one more NUL after its width, so an entry that fills its width is still
// a terminated text; Save writes the stored bytes back unchanged.
class NameListFrompStream : public NameList {
 public:
  // Reads the body of a name list record; entries that the body does not
  // hold in full are left out.
  explicit NameListFrompStream(pStreamR& record);
  int32_t Count() const override { return count_; }
  // The index is clamped to the entries; null when there are none.
  const char* Get(int32_t i) const override;
  void Save(pStreamW& parent) const override;

 private:
  int32_t count_ = 0;
  int32_t width_ = 1;
  std::unique_ptr<char[]> entries_;
};

class MutableNameListImpl : public MutableNameList {
 public:
  int32_t Count() const override { return static_cast<int32_t>(names_.size()); }
  const char* Get(int32_t i) const override;
  void AddAll(const NameList& list) override;
  void Add(const char* text) override;
  void Load(pStreamR& parent) override;
  void Remove(int32_t i) override;

 private:
  std::vector<CountedPtr<vlString>> names_;
};

MutableNameList* newMutableNameList();
// The name list record at the parent's position (the parent moves past it),
// or an empty list when the record is not one.
NameList* readNameList(pStreamR& parent);
// The list packed into a new list blob.
NameList* newNameListBlob(const NameList& list);
// A list over an existing list blob; an EmptyNameListBlob when the blob is
// not a valid one.
NameList* newNameListBlob(const CountedPtr<Blob>& blob);
// Entry i is entry indices[i] of the list (packed into a blob of its own).
NameList* newNameListSubset(const NameList& list, const std::vector<int32_t>& indices);

// True when data holds a whole list blob: count, offsets inside the entry
// area and every entry terminated before the end.
bool isNameListBlob(const void* data, int32_t size);
bool nameListEquals(const NameList& a, const NameList& b);
// Replaces out with the indices in list (ignoring case) of the entries of
// names that list holds, in the order of names.
std::vector<int32_t>& nameListCollect(std::vector<int32_t>& out, const NameList& list, const NameList& names);
int64_t nameListBlobSize(const NameList& list);
// Writes the list blob into buffer; false (nothing written) when size is
// below nameListBlobSize.
bool nameListToBlob(const NameList& list, void* buffer, int64_t size);
