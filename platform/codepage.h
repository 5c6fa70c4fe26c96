// The suite's 8-bit code page is Windows-1252: ISO 8859-1 except for the row
// 0x80-0x9F, which holds the euro sign, typographic quotes, dashes and a few
// letters. The five bytes that row leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) keep their ISO 8859-1 meaning, so every byte has a character and
// comes back from it unchanged. Texts cross into Qt through these functions
// (platform/ui/ansitext.h).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The character of one byte.
char16_t ansiToUnicode(unsigned char byte);
// The byte of a character; -1 when the code page has none.
int unicodeToAnsi(char32_t ch);

// A new UTF-16 copy of an 8-bit text, NUL-terminated; the caller frees it
// with delete[]. A null text gives a buffer holding only the NUL.
char16_t* ansiToUtf16(const char* text);
// The UTF-16 form of n bytes of 8-bit text.
std::u16string ansiToU16(const char* text, size_t n);
// n UTF-16 units to the 8-bit code page; characters outside it (a surrogate
// pair counts as one) become '?'.
std::string utf16ToAnsi(const char16_t* text, size_t n);
// UTF-8 to the 8-bit code page; characters outside it become '?'.
std::string utf8ToAnsi(const char* text);

}  // namespace platform
