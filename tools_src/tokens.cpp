#include "qvtoolslib/tokens.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "qvtoolslib/textutil.h"

namespace {

// Trims each of count packed fields in place and packs them again; the
// buffer ends with one more NUL after the last field.
void trimFields(char* buffer, int32_t count) {
  char* read = buffer;
  char* write = buffer;
  for (int32_t i = 0; i < count; ++i) {
    const size_t len = strlen(read);
    char* next = read + len + 1;
    trimText(read);
    const size_t kept = strlen(read);
    memmove(write, read, kept + 1);
    write += kept + 1;
    read = next;
  }
  *write = '\0';
}

// The i-th of count packed fields, walking by the count so that an empty
// field does not hide those after it.
const char* nthField(const char* buffer, int32_t count, int32_t i) {
  const char* p = buffer;
  for (int32_t k = 0; k < i && k < count; ++k) p += strlen(p) + 1;
  return p;
}

}  // namespace

sTokens::sTokens(const char* text, const char* separators, bool trim) {
  if (text == nullptr) text = "";
  if (separators == nullptr) separators = defaultSeparators;
  length_ = static_cast<int32_t>(strlen(text));
  buffer_ = new char[static_cast<size_t>(length_) + 2];
  char* out = buffer_;
  bool inQuotes = false;
  bool fieldPending = true;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') {
      inQuotes = !inQuotes;
    } else if (inQuotes || !charInSet(*p, separators)) {
      *out++ = *p;
      if (fieldPending) {
        ++count_;
        fieldPending = false;
      }
    } else if (!fieldPending) {
      *out++ = '\0';
      fieldPending = true;
    }
  }
  if (!fieldPending) *out++ = '\0';
  *out = '\0';
  if (trim) trimFields(buffer_, count_);
}

sTokens::~sTokens() { delete[] buffer_; }

const char* sTokens::Item(int32_t i) const { return nthField(buffer_, count_, i < 0 ? 0 : i); }

csvTokens::csvTokens(const char* text, bool trim) {
  if (isBlankText(text)) return;
  size_ = static_cast<int32_t>(strlen(text)) + 2;
  buffer_ = new char[static_cast<size_t>(size_)];
  char* out = buffer_;
  bool inQuotes = false;
  count_ = 1;
  for (const char* p = text; *p; ++p) {
    if (*p == ',' && !inQuotes) {
      *out++ = '\0';
      ++count_;
    } else if (*p == '"' && p[1] == '"') {
      *out++ = '"';
      ++p;
    } else if (*p == '"') {
      inQuotes = !inQuotes;
    } else if (*p != '\n') {
      *out++ = *p;
    }
  }
  *out++ = '\0';
  *out = '\0';
  if (trim) trimFields(buffer_, count_);
}

csvTokens::~csvTokens() { delete[] buffer_; }

csvTokens::csvTokens(const csvTokens& other) : size_(other.size_), count_(other.count_) {
  if (other.buffer_ != nullptr) {
    buffer_ = new char[static_cast<size_t>(size_)];
    memcpy(buffer_, other.buffer_, static_cast<size_t>(size_));
  }
}

csvTokens& csvTokens::operator=(const csvTokens& other) {
  if (this == &other) return *this;
  char* copy = nullptr;
  if (other.buffer_ != nullptr) {
    copy = new char[static_cast<size_t>(other.size_)];
    memcpy(copy, other.buffer_, static_cast<size_t>(other.size_));
  }
  delete[] buffer_;
  buffer_ = copy;
  size_ = other.size_;
  count_ = other.count_;
  return *this;
}

const char* csvTokens::Item(int32_t i) const {
  if (i < 0 || i >= count_) return nullptr;
  return nthField(buffer_, count_, i);
}

void splitToList(std::vector<int32_t>& list, const char* text) {
  std::unordered_set<int32_t> seen(list.begin(), list.end());
  auto add = [&](int32_t v) {
    if (seen.insert(v).second) list.push_back(v);
  };
  const csvTokens fields(text, true);
  for (int32_t f = 0; f < fields.Count(); ++f) {
    const sTokens parts(fields.Item(f), ":-", false);
    if (parts.Count() == 1) {
      const int32_t v = atoi(parts.Item(0));
      if (v != 0) add(v);
    } else if (parts.Count() >= 2) {
      const int64_t first = atoi(parts.Item(0));
      const int64_t last = atoi(parts.Item(1));
      if (first == 0 || last == 0 || last - first >= kMaxListRange) continue;
      for (int64_t v = first; v <= last; ++v) add(static_cast<int32_t>(v));
    }
  }
}
