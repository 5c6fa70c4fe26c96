// Trimming and field splitting for settings texts, with the separator set
// " ,\t\n\r" and double-quote rules of the suite's tokenizers.
#pragma once

#include <string>
#include <vector>

// Removes blank, comma, tab, line feed and carriage return from both ends.
std::string trimSettingText(const std::string& text);
// True when the text holds only those characters.
bool isBlankSettingText(const std::string& text);
// Splits at any character of `separators` outside double quotes (quotes are
// dropped, empty fields never made); with `trim` each field is trimmed, and
// a field that trims to nothing reads, with every later field, as empty.
std::vector<std::string> splitFields(const char* text, const char* separators, bool trim);
// Splits at commas outside double quotes, keeping empty fields; a doubled
// quote is one literal quote, line feeds are dropped. A blank text has no fields.
std::vector<std::string> splitCsvFields(const char* text, bool trim);
