// Splits arbitrary text with both tokenizers and as a number list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qvtoolslib/tokens.h"

// Runs each tokenizer with trimming off and on, and takes strlen of the items so that an
// unterminated one is read past its end, where a sanitizer can report it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at an embedded NUL
  size_t total = 0;
  for (bool trim : {false, true}) {
    sTokens s(text.c_str(), nullptr, trim);
    // Indexes -1 and Count() lie just outside the list; Item must still return a readable string
    // there.
    for (int32_t i = -1; i <= s.Count(); ++i) total += strlen(s.Item(i));
    sTokens q(text.c_str(), "|\"", trim);
    for (int32_t i = 0; i < q.Count(); ++i) total += strlen(q.Item(i));
    csvTokens c(text.c_str(), trim);
    for (int32_t i = 0; i < c.Count(); ++i) total += strlen(c.Item(i));
  }
  std::vector<int32_t> list;
  splitToList(list, text.c_str());
  return total == 0 && list.empty() ? 0 : 0;
}
