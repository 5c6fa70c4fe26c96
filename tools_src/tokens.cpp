#include "qvtoolslib/tokens.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <cstring>
#include <unordered_set>

#include "qvtoolslib/fieldcheck.h"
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

namespace {

// What atoi reads at the start of a list entry's part (blanks, a sign,
// digits), without its overflow: a longer number is held at kHeldNumber,
// so that a number too large for an int never wraps onto a small one.
constexpr int64_t kHeldNumber = int64_t{1} << 40;

int64_t leadingNumber(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) v = v < kHeldNumber ? v * 10 + (*text - '0') : kHeldNumber;
  return negative ? -v : v;
}

// Lists the numbers of a list's entries as splitToList reads them: an
// entry that reads as 0, and a range that ends at 0 or below its start,
// names nothing. With high above 0, an entry that names a number outside
// [low, high] (above 247 a one-byte address would wrap onto another
// device) is bad: its text goes to bad and it lists nothing.
void walkList(std::vector<int32_t>& list, const char* text, int64_t low, int64_t high,
              std::vector<std::string>& bad) {
  std::unordered_set<int32_t> seen(list.begin(), list.end());
  const csvTokens fields(text, true);
  for (int32_t f = 0; f < fields.Count(); ++f) {
    const char* field = fields.Item(f);
    if (field == nullptr) continue;
    const sTokens parts(field, ":-", false);
    if (parts.Count() < 1) continue;
    const int64_t first = leadingNumber(parts.Item(0));
    const int64_t last = parts.Count() == 1 ? first : leadingNumber(parts.Item(1));
    if (first <= 0 || last < first) continue;
    if (high > 0 && (first < low || last > high)) {
      bad.emplace_back(field);
      continue;
    }
    if (last > INT32_MAX || last - first >= kMaxListRange) continue;
    for (int64_t v = first; v <= last; ++v)
      if (seen.insert(static_cast<int32_t>(v)).second) list.push_back(static_cast<int32_t>(v));
  }
}

}  // namespace

void splitToList(std::vector<int32_t>& list, const char* text) {
  std::vector<std::string> bad;
  walkList(list, text, 0, 0, bad);
}

bool splitAddressList(std::vector<int32_t>& list, const char* text, std::string& message, int32_t low,
                      int32_t high) {
  std::vector<int32_t> found;
  std::vector<std::string> bad;
  walkList(found, text, low, high, bad);
  message.clear();
  if (bad.empty()) {
    list = std::move(found);
    return true;
  }
  list.clear();
  message = "Invalid device address(es): ";
  for (size_t i = 0; i < bad.size(); ++i) message += (i > 0 ? ", " : "") + bad[i];
  message += " (addresses are " + std::to_string(low) + " to " + std::to_string(high) + ").";
  return false;
}
