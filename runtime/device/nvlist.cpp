// The non-volatile list writer and reader, field by field.
#include "runtime/nvlist.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/timeutil.h"

namespace {

// snprintf cuts a text that is too long at kNVTextSize - 1 characters and ends it with a zero; a
// null text becomes an empty one.
void putText(char* field, const char* text) {
  std::snprintf(field, kNVTextSize, "%s", text != nullptr ? text : "");
}

class NonVolatileWriterImpl : public NonVolatileWriter {
 public:
  void SetTimeStamp() override { putText(title_, formatDateTime(3, nullptr)); }
  int32_t Add(const char* name, float value) override {
    NVEntry e;
    putText(e.name, name);
    e.value = value;
    entries_.push_back(e);
    // The new number of entries, so the first Add returns 1 while the reader finds that entry at
    // index 0.
    return static_cast<int32_t>(entries_.size());
  }
  std::unique_ptr<uint8_t[]> Save(int32_t& length) override;

 private:
  char title_[kNVTextSize] = {};
  std::vector<NVEntry> entries_;
};

std::unique_ptr<uint8_t[]> NonVolatileWriterImpl::Save(int32_t& length) {
  CountedPtr<bStreamPlus> stream(newbStreamPlusMem());
  {
    // The writer lives only in this inner block, so it is gone before the size and the bytes are
    // taken from the stream.
    pStreamWriter w(stream.get(), kNVListTag, kNVListVersion);
    w.Write(title_, kNVTextSize);
    w.PutInt(static_cast<int32_t>(entries_.size()));
    for (const NVEntry& e : entries_) {
      w.Write(e.name, kNVTextSize);
      w.PutFloat(e.value);
    }
  }
  length = static_cast<Blob*>(stream.get())->Size();
  // The stream is released on return, so the caller gets a copy of its own, of exactly length
  // bytes.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(length)]);
  std::memcpy(bytes.get(), stream->Data(), static_cast<size_t>(length));
  return bytes;
}

class NonVolatileReaderImpl : public NonVolatileReader {
 public:
  void Load(const uint8_t* bytes, int32_t length);
  const char* GetTitle() override { return title_; }
  int32_t GetCount() override { return static_cast<int32_t>(entries_.size()); }
  const NVEntry* GetEntry(int32_t index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
  }
  // An index outside gives 0, which a stored 0 gives too; GetEntry tells the two apart by its
  // null.
  float GetValue(int32_t index) override {
    const NVEntry* e = GetEntry(index);
    return e != nullptr ? e->value : 0.0f;
  }

 private:
  char title_[kNVTextSize] = {};
  std::vector<NVEntry> entries_;
};

// A count whose entries the body does not hold gives that many empty
// entries; a negative count or one beyond any device gives none.
void NonVolatileReaderImpl::Load(const uint8_t* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return;
  BlobRef blob(bytes, length);
  pStreamR r(&blob);
  if (r.IsEmpty() || r.Tag() != kNVListTag) return;
  int32_t count = 0;
  // ReadBytes may have filled part of the title before the body ran out, so the title is emptied
  // again.
  if (r.ReadBytes(title_, kNVTextSize) != kNVTextSize || r.ReadInt(count) != 4) {
    title_[0] = '\0';
    return;
  }
  title_[kNVTextSize - 1] = '\0';
  // The bound is checked before the resize, so a damaged count cannot ask for a huge allocation.
  // The title already read stays.
  if (count < 0 || count > kNVMostEntries) return;
  entries_.resize(static_cast<size_t>(count));
  // Dividing avoids the overflow that count times the entry size could give. With room for 2
  // entries and a count of 3, none is read and all 3 stay empty.
  if (r.Remaining() / kNVEntrySize < count) return;
  for (NVEntry& e : entries_) {
    r.ReadBytes(e.name, kNVTextSize);
    e.name[kNVTextSize - 1] = '\0';
    r.ReadFloat(e.value);
  }
}

}  // namespace

NonVolatileWriter* CreateNonVolatileWriter() {
  auto* w = new NonVolatileWriterImpl();
  w->SetTimeStamp();
  return w;
}

// The caller gets a reader even for bytes Load refuses; it then has an empty title and no entries.
NonVolatileReader* CreateNonVolatileReader(const uint8_t* bytes, int32_t length) {
  auto* r = new NonVolatileReaderImpl();
  r->Load(bytes, length);
  return r;
}
