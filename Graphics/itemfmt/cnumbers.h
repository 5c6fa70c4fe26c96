// Numbers printed and read with "." whatever the process locale says (the
// user-interface layer sets the user's locale at start).
#pragma once

// snprintf of "%1.*f" with the given decimals; returns buffer.
char* printFixedC(char* buffer, int size, int decimals, double v);
// The scan of a float as "%f" does it: true when one was read.
bool scanFloatC(const char* text, float& value);
// The whole text as a decimal number (0 when nothing reads), as strtod does.
double textToDoubleC(const char* text);
