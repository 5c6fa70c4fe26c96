/*
 * Trims settings texts and splits them into fields in two ways that differ on empty fields.
 * splitFields starts a field only at its first kept character, so a run of separators makes none,
 * while splitCsvFields starts one at the outset and another at each comma outside quotes.
 */
#include "tools_src/settingtext.h"

#include <cstring>

namespace {
const char* const kSeparators = " ,\t\n\r";
// strchr also finds the set's own terminator, so a NUL has to be ruled out first.
bool isSeparator(char c) { return c != '\0' && std::strchr(kSeparators, c) != nullptr; }
}  // namespace

std::string trimSettingText(const std::string& text) {
  size_t e = text.size();
  while (e > 0 && isSeparator(text[e - 1])) --e;
  size_t b = 0;
  while (b < e && isSeparator(text[b])) ++b;
  return text.substr(b, e - b);
}

bool isBlankSettingText(const std::string& text) { return trimSettingText(text).empty(); }

std::vector<std::string> splitFields(const char* text, const char* separators, bool trim) {
  std::vector<std::string> fields;
  if (text == nullptr) return fields;
  if (separators == nullptr) separators = kSeparators;
  bool inQuotes = false, pending = true;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '"') {
      inQuotes = !inQuotes;
      continue;
    }
    if (inQuotes || std::strchr(separators, *p) == nullptr) {
      // With a comma as separator, a,,b gives a and b, while a"b,c"d gives the single field ab,cd.
      if (pending) fields.emplace_back();
      pending = false;
      fields.back() += *p;
    } else {
      pending = true;
    }
  }
  if (trim) {
    bool cut = false;
    for (auto& f : fields) {
      // With ; as separator, a; ;b splits into three fields; the second trims to nothing, so b
      // reads as empty too.
      f = cut ? std::string() : trimSettingText(f);
      cut = cut || f.empty();
    }
  }
  return fields;
}

std::vector<std::string> splitCsvFields(const char* text, bool trim) {
  std::vector<std::string> fields;
  if (text == nullptr || isBlankSettingText(text)) return fields;
  fields.emplace_back();
  bool inQuotes = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ',' && !inQuotes) {
      fields.emplace_back();
    } else if (*p == '"' && p[1] == '"') {
      // The pair leaves inQuotes as it was, so "a""b" reads as a"b.
      fields.back() += '"';
      ++p;
    } else if (*p == '"') {
      inQuotes = !inQuotes;
    } else if (*p != '\n') {
      fields.back() += *p;
    }
  }
  if (trim)
    for (auto& f : fields) f = trimSettingText(f);
  return fields;
}
