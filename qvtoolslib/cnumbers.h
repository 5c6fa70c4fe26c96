// Numbers written and read with "." whatever the process locale says (the
// user-interface layer sets the user's locale at start, but project files,
// state lists and formulas always use the C notation).
#pragma once

#include <cstdint>

// snprintf of format with one double; returns what snprintf returns.
int32_t formatNumberC(char* buffer, int32_t size, const char* format, double x);
// snprintf of "%1.*f" with the given decimals; returns buffer.
char* printFixedC(char* buffer, int size, int decimals, double v);
// The number at the start of text (after blanks), as "%f" scans it; false
// when there is none.
bool scanFloatC(const char* text, float& value);
// strtod: the number at the start of text, end past it.
double strtodC(const char* text, char** end);
// The whole text as a decimal number (0 when nothing reads).
double textToDoubleC(const char* text);
