/*
 * Prints and reads numbers under one "C" locale, made on first use and kept for the life of the
 * process. If it cannot be made, each function works under the locale in force.
 */
#include "Graphics/itemfmt/cnumbers.h"

#include <locale.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

char* printFixedC(char* buffer, int size, int decimals, double v) {
  if (buffer == nullptr || size < 1) return buffer;
  locale_t loc = cLocale();
  locale_t old = loc != static_cast<locale_t>(nullptr) ? uselocale(loc) : static_cast<locale_t>(nullptr);
  std::snprintf(buffer, static_cast<size_t>(size), "%1.*f", decimals, v);
  // uselocale affects the calling thread only, so putting the old locale back keeps later output
  // of this thread in the user's format.
  if (old != static_cast<locale_t>(nullptr)) uselocale(old);
  return buffer;
}

bool scanFloatC(const char* text, float& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  locale_t loc = cLocale();
  const float v = loc != static_cast<locale_t>(nullptr) ? strtof_l(text, &end, loc) : std::strtof(text, &end);
  if (end == text) return false;
  value = v;
  return true;
}

double textToDoubleC(const char* text) {
  if (text == nullptr) return 0;
  locale_t loc = cLocale();
  return loc != static_cast<locale_t>(nullptr) ? strtod_l(text, nullptr, loc) : std::strtod(text, nullptr);
}
