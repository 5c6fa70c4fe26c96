// vlString: a Blob holding a NUL-terminated text; size counts the NUL.
// Saved as the child record {tag 100, version 100: i32 size, size bytes}.
#pragma once

#include "qvtoolslib/blob.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/pstreamrun.h"

constexpr int32_t kVlStringTag = 100;
constexpr int32_t kVlStringVersion = 100;

class vlString : public Blob {
 public:
  vlString();
  explicit vlString(const char* text);
  vlString(const vlString& other);
  // Reads the vlString child record at the parent's position.
  explicit vlString(pStreamR& parent);
  vlString& operator=(const vlString& other);
  ~vlString() override;

  uint8_t* Data() override { return reinterpret_cast<uint8_t*>(text_); }
  int32_t Size() override { return size_; }
  virtual void Assign(const char* text);
  virtual bool EqualsNoCase(const char* text) const;
  virtual bool EqualsNoCase(const vlString& other) const { return EqualsNoCase(other.text_); }
  virtual const char* CStr() const { return text_; }
  virtual char* Get() { return text_; }
  virtual void Save(pStreamW& writer) const;

 private:
  void copyFrom(const char* text);

  char* text_ = nullptr;
  int32_t size_ = 0;
};

vlString* newvlString(const char* text);

// The text of the vlString child record at the parent's position, read in
// place: its bytes up to the first NUL or the record's end (text points into
// the parent's bytes, valid while they are). Returns its length.
int32_t viewvlString(pStreamR& parent, const char*& text);
// Writes text as a vlString child record, as vlString(text).Save would.
void savevlString(pStreamW& writer, const char* text);
// The bytes of a vlString record of size bytes (its NUL counted).
constexpr int32_t vlStringRecordSize(int32_t size) { return kRecordHeaderSize + 4 + size; }
// The record inside a run: text's first size bytes, the last its NUL.
inline void savevlString(pStreamRun& run, const char* text, int32_t size) {
  pStreamRun::Child child(run, kVlStringTag, kVlStringVersion);
  run.PutInt(size);
  run.Write(text, size);
}
