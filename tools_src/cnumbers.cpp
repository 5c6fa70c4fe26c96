/*
 * Prints and reads numbers with the C locale, so the decimal sign is a point whatever locale the
 * program runs in. Printing switches the calling thread's locale for the length of one call, while
 * reading hands the locale to the library function directly.
 */
#include "qvtoolslib/cnumbers.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>

namespace {

locale_t cLocale() {
  // Made once on first use and kept for good. If it cannot be made, callers go on with the locale
  // in force.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Runs print with the C locale as this thread's locale.
template <class F>
int withCLocale(F&& print) {
  locale_t loc = cLocale();
  // uselocale changes this thread only, so other threads keep formatting in their own locale.
  locale_t old = loc != static_cast<locale_t>(nullptr) ? uselocale(loc) : static_cast<locale_t>(nullptr);
  const int n = print();
  if (old != static_cast<locale_t>(nullptr)) uselocale(old);
  return n;
}

}  // namespace

int32_t formatNumberC(char* buffer, int32_t size, const char* format, double x) {
  if (buffer == nullptr || size < 1) return 0;
  // As with snprintf, the result is the length of the full text, so a value of size or more means
  // it was cut.
  return withCLocale([&] { return std::snprintf(buffer, static_cast<size_t>(size), format, x); });
}

char* printFixedC(char* buffer, int size, int decimals, double v) {
  if (buffer == nullptr || size < 1) return buffer;
  withCLocale([&] { return std::snprintf(buffer, static_cast<size_t>(size), "%1.*f", decimals, v); });
  return buffer;
}

bool scanFloatC(const char* text, float& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  locale_t loc = cLocale();
  const float v = loc != static_cast<locale_t>(nullptr) ? strtof_l(text, &end, loc) : std::strtof(text, &end);
  // No number at the start leaves value untouched; text after a number is accepted, so "1.5abc"
  // gives 1.5.
  if (end == text) return false;
  value = v;
  return true;
}

double strtodC(const char* text, char** end) {
  locale_t loc = cLocale();
  return loc != static_cast<locale_t>(nullptr) ? strtod_l(text, end, loc) : std::strtod(text, end);
}

double textToDoubleC(const char* text) { return text == nullptr ? 0 : strtodC(text, nullptr); }
