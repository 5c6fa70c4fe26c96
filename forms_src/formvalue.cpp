/*
 * Holds form values and converts them between text, integers and reals. Numeric values format
 * their text once, at construction, while text values are parsed again on each request. A
 * conversion with no usable answer returns a marker constant instead of failing.
 */
#include "forms_src/formvalue.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/codepage.h"

std::u16string FormValue::WideText() const {
  const char* text = Text();
  return platform::ansiToU16(text, std::strlen(text));
}

TextValue::TextValue(const std::string& text) : text_(text.substr(0, std::min(text.size(), kMaxText))) {
  text_ = text_.c_str();  // a text ends at its first NUL
}

// Empty text, "auto" in any letter case and text made only of separators count as no value.
bool TextValue::blank() const {
  if (strcasecmp(text_.c_str(), "auto") == 0) return true;
  return text_.find_first_not_of(" ,\t\n\r") == std::string::npos;
}

int TextValue::Int() const {
  if (blank()) return kFormNoInt;
  // Parsing stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
  return static_cast<int>(std::atol(text_.c_str()));
}

int64_t TextValue::Int64() const {
  if (blank()) return kFormNoInt64;
  return std::atoll(text_.c_str());
}

double TextValue::Real() const {
  if (text_.empty()) return kFormMissingReal;
  return std::atof(text_.c_str());
}

namespace {
std::string format(const char* fmt, double v) {
  // Large enough for the largest double, which %lf writes with 309 digits before the point.
  char buf[400];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}
}  // namespace

NumValue::NumValue(double value) : value_(value), kind_(kFormValueReal), text_(format("%lf", value)) {}

NumValue::NumValue(int value) : value_(value), kind_(kFormValueInt), text_(std::to_string(value)) {}

int NumValue::Int() const {
  // The bounds allow for truncation toward zero, so 2147483647.9 still gives 2147483647.
  if (!std::isfinite(value_) || value_ >= 2147483648.0 || value_ <= -2147483649.0) return kFormNoInt;
  return static_cast<int>(value_);
}

int64_t NumValue::Int64() const {
  // The limit lies a little below 2^63, about 9.223e18, so the cast cannot overflow.
  if (!std::isfinite(value_) || std::fabs(value_) >= 9.2e18) return kFormNoInt64;
  return static_cast<int64_t>(value_);
}

Int64Value::Int64Value(int64_t value) : value_(value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%" PRId64, value);
  text_ = buf;
}

bool SelectListValue::IsSelected(int index) const {
  return std::find(selected_.begin(), selected_.end(), index) != selected_.end();
}

UserTypeValue::UserTypeValue(int userType, int data, const std::string& text)
    : userType_(userType), data_(data), text_(text.substr(0, std::min<size_t>(text.size(), 255))) {}
