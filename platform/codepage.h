// The suite's 8-bit code page is ISO 8859-1: every byte is the code point of
// the same value, which is also how texts cross into Qt (fromLatin1).
#pragma once

#include <string>

namespace platform {

// A new UTF-16 copy of an 8-bit text, NUL-terminated; the caller frees it
// with delete[]. A null text gives a buffer holding only the NUL.
char16_t* ansiToUtf16(const char* text);
// UTF-8 to the 8-bit code page; characters outside it become '?'.
std::string utf8ToAnsi(const char* text);

}  // namespace platform
