/*
 * Holds an owned, terminated string and moves it to and from stream records. The stored size
 * counts the terminator, so "abc" has size 4 and an empty string size 1. Ordinary copies go
 * through copyFrom, while reading from a stream first takes a bounded view and then copies it.
 */
#include "qvtoolslib/vlstring.h"

#include <cstring>
#include <new>
#include <strings.h>

vlString::vlString() { copyFrom(""); }

vlString::vlString(const char* text) { copyFrom(text); }

vlString::vlString(const vlString& other) { copyFrom(other.text_); }

vlString::~vlString() { delete[] text_; }

void vlString::copyFrom(const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  char* fresh = new char[length + 1];
  std::memcpy(fresh, text, length);
  fresh[length] = '\0';
  // Freed only after the copy, so text may point into the old string, and a throwing new leaves it
  // unchanged.
  delete[] text_;
  text_ = fresh;
  size_ = static_cast<int32_t>(length + 1);
}

vlString& vlString::operator=(const vlString& other) {
  if (this != &other) copyFrom(other.text_);
  return *this;
}

void vlString::Assign(const char* text) {
  if (text != text_) copyFrom(text);
}

bool vlString::EqualsNoCase(const char* text) const {
  return text != nullptr && strcasecmp(text_, text) == 0;
}

void vlString::Save(pStreamW& writer) const {
  pStreamRun run(writer, vlStringRecordSize(size_));
  savevlString(run, text_, size_);
}

vlString::vlString(pStreamR& parent) {
  const char* text = nullptr;
  const int32_t n = viewvlString(parent, text);
  text_ = new char[static_cast<size_t>(n) + 1];
  if (n > 0) std::memcpy(text_, text, static_cast<size_t>(n));
  text_[n] = '\0';
  size_ = n + 1;
}

// A stored size that is negative, runs past the record or lacks its NUL is
// cut to what the record holds; the text ends at its first NUL.
int32_t viewvlString(pStreamR& parent, const char*& text) {
  static const char kEmpty[] = "";
  pStreamR child(parent);
  int32_t size = 0;
  child.ReadInt(size);
  if (size < 0) size = 0;
  // With a stored size of 500 and 20 bytes left, size becomes 20.
  if (size > child.Remaining()) size = child.Remaining();
  // The view need not be terminated, so callers must go by the returned length.
  text = child.Cursor() != nullptr ? reinterpret_cast<const char*>(child.Cursor()) : kEmpty;
  return size > 0 ? static_cast<int32_t>(strnlen(text, static_cast<size_t>(size))) : 0;
}

void savevlString(pStreamW& writer, const char* text) {
  if (text == nullptr) text = "";
  const int32_t size = static_cast<int32_t>(std::strlen(text)) + 1;
  pStreamRun run(writer, vlStringRecordSize(size));
  savevlString(run, text, size);
}

vlString* newvlString(const char* text) { return new (std::nothrow) vlString(text); }
