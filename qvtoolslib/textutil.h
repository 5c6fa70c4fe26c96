// Text helpers: fixed-size 8-bit texts are copied, joined, trimmed, searched
// and formatted only through these, always within the size of their buffer.
// Also the trace hook, hexadecimal and byte-order helpers, system error texts
// and process figures.
#pragma once

#include <cstdarg>
#include <cstdint>

// Blank, comma, tab, line feed and carriage return: what blank tests,
// trimming and the tokenizers treat as separators.
extern const char defaultSeparators[];

// Copying and measuring. Sizes are the whole buffer, NUL included; a size
// below 1 writes nothing.
char* copyString(char* dst, const char* src, int size);
char* appendString(char* dst, const char* src, int size);
int textLength(const char* text);
char* clearString(char* buf);
bool charInSet(char c, const char* set);
bool isBlankText(const char* text);
// Removes default separators and the characters of extra (may be null) from
// both ends, in place; the rest moves to the start of the buffer.
char* trimText(char* text, const char* extra = nullptr);
// The first place where pattern occurs in text ignoring case, or null; an
// empty pattern matches at the start.
const char* findNoCase(const char* text, const char* pattern);
char* findNoCase(char* text, const char* pattern);
// The start of the digit run that ends text, its value (saturated at
// INT32_MAX) in value; null when text does not end in a digit (value then
// holds the last digit run met, or 0).
const char* findNumberSuffix(int32_t* value, const char* text);
// The next name of a numbered series in a new char[256]: the trailing digits
// counted up by one ('AI9' 'AI10', 'T007' 'T8'), or "_1" appended. The digit
// run is counted as decimal text, so it never overflows. Caller delete[]s.
char* incrementName(const char* text);
// A new UTF-16 copy of an 8-bit text; the caller delete[]s it.
char16_t* toWideString(const char* text);

// Formatting into a bounded buffer: the count of characters written, or -1
// when the output was cut (it is cut to size-1 and always terminated).
int formatToBuffer(char* buf, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vformatToBuffer(char* buf, int size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
constexpr int kFormat1KSize = 1024;
// Formats into a 1024-character buffer; the count of characters written.
int format1K(char (&buf)[kFormat1KSize], const char* format, ...) __attribute__((format(printf, 2, 3)));

// Hexadecimal and numbers.
char* bytesToHex(char* buf, int size, const uint8_t* bytes, int count);
int hexToBytes(uint8_t* buf, int size, const char* text, int length);
// "%04X" of the low 16 bits; buf holds at least 5 characters.
char* formatHex4(char* buf, int value);
int parseHex16Tail(const char* text, int end);
uint32_t makeLongId(int32_t a, int32_t b);

// Byte order: values cross a wire or file boundary least significant byte
// first.
void putU32LE(uint32_t value, void* out);
void toWire32(uint32_t value, void* out);
void toWire32b(uint32_t value, void* out);
void toWire64(uint32_t low, uint32_t high, void* out);
void toWire64b(uint32_t low, uint32_t high, void* out);
void toWireFloat(float value, void* out);
uint16_t fromWire16(const void* p);
uint32_t fromWire32(const void* p);
uint64_t fromWire64(const void* p);
void copyWords(void* dst, const void* src, int n);
void toWire64InPlace(uint32_t low, uint32_t high, void* out);

// System errors: a new text (delete[]) with the system's message for the
// code, trailing white space removed; null when the system knows none.
char* formatSystemError(int code);

// Holds one system message text.
class ErrorText {
 public:
  // The calling thread's last error.
  ErrorText();
  explicit ErrorText(int code);
  ~ErrorText();
  ErrorText(const ErrorText&) = delete;
  ErrorText& operator=(const ErrorText&) = delete;
  // The text, or null when there is none.
  const char* Text() const { return text_; }

 private:
  char* text_;
};

// The trace hook that modules call at their entry points; does nothing.
void trace(const char* sourceFile, int line, const char* format, ...);

// Private memory of the process now less that at program start.
int64_t getProcessMemoryUse();
double getSysStat4();
int32_t getSysStat5();
int32_t getSysStat6();
int32_t getSysStat7();
