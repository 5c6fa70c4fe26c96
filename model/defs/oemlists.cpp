/*
 * Splits a list value into strings, at commas through csvTokens or at runs of blanks, commas and
 * line ends, cutting each entry to kOemEntryMax characters.
 */
#include "model/oemlists.h"

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"

namespace {

bool isFieldSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

std::vector<std::string> splitAtCommas(const char* value) {
  std::vector<std::string> list;
  if (isBlankText(value)) return list;
  const csvTokens fields(value, true);
  for (int32_t i = 0; i < fields.Count(); ++i) list.emplace_back(std::string(fields.Item(i)).substr(0, kOemEntryMax));
  return list;
}

std::vector<std::string> splitAtSeparators(const char* value) {
  std::vector<std::string> list;
  std::string entry;
  for (const char* p = value; p != nullptr && *p != '\0'; ++p) {
    if (!isFieldSeparator(*p)) {
      // Characters over the limit are dropped but still scanned, so the tail of a long entry does
      // not become an entry of its own.
      if (entry.size() < kOemEntryMax) entry += *p;
      continue;
    }
    // Adjacent separators make no empty entries: "A, ,B" gives A and B.
    if (!entry.empty()) list.push_back(entry);
    entry.clear();
  }
  if (!entry.empty()) list.push_back(entry);
  return list;
}

}  // namespace

std::vector<std::string> readOemList(const char* value, OemListSplit split) {
  return split == OemListSplit::kCommas ? splitAtCommas(value) : splitAtSeparators(value);
}
