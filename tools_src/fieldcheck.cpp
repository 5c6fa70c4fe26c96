// The checks of typed numbers; the address list's reading lives beside
// splitToList (tokens.cpp), whose walk over the entries it shares.
#include "qvtoolslib/fieldcheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

std::string rangeText(const FieldRange& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%lld to %lld)", static_cast<long long>(r.low), static_cast<long long>(r.high));
  return text;
}

}  // namespace

bool checkFieldNumber(int64_t value, const FieldRange& range, std::string& message) {
  // Cleared first, so an empty message goes with every true result.
  message.clear();
  if (value >= range.low && value <= range.high) return true;
  message = std::string(range.name) + " " + std::to_string(value) + " is out of range " + rangeText(range) + ".";
  return false;
}

// Reads a decimal number with optional blanks around it: "12 " is taken, while "12x" and an empty
// text are not. value changes only on success.
bool readFieldNumber(const char* text, const FieldRange& range, int64_t& value, std::string& message) {
  const char* t = text != nullptr ? text : "";
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an older error would be mistaken for
  // one here.
  errno = 0;
  const long long v = std::strtoll(t, &end, 10);
  const char* rest = end;
  while (*rest == ' ' || *rest == '\t') ++rest;
  if (end == t || *rest != '\0') {
    message = std::string(range.name) + " \"" + t + "\" is not a number " + rangeText(range) + ".";
    return false;
  }
  // On overflow strtoll returns the nearest 64-bit limit, so the message quotes the typed text and
  // not v.
  if (errno == ERANGE) {
    message = std::string(range.name) + " " + t + " is out of range " + rangeText(range) + ".";
    return false;
  }
  if (!checkFieldNumber(v, range, message)) return false;
  value = v;
  return true;
}
