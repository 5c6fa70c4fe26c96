/*
 * Turns a float into display text and into a bar fraction and back. The constructor takes
 * decimals, range and unit from its arguments, and a non-null state text then replaces decimals
 * and range. From there on the object is constant: Nearest picks a state value, Format looks up
 * its name or prints digits, and the fraction and clamp methods work on the same min_ and max_.
 */
#include "Graphics/itemfmt/gritemfmt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "qvtoolslib/cnumbers.h"
#include "Graphics/itemfmt/gritemfmt_impl.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"

namespace {

constexpr int kFormatCount = 15;
constexpr int kDecimals[kFormatCount] = {0, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 3, 3};
constexpr int kTextArea = 64;

}  // namespace

bool GrItemFmtState::operator==(const GrItemFmtState& o) const {
  return value == o.value && std::strcmp(name, o.name) == 0;
}

int itemFmtDecimals(int formatIndex) {
  // The index comes from project files: one outside the list shows no decimals.
  return formatIndex >= 0 && formatIndex < kFormatCount ? kDecimals[formatIndex] : 0;
}

GrItemFmt* createItemFmt(const char* unit, int formatIndex, float min, float max, const char* states) {
  return new (std::nothrow) GrItemFmtImpl(unit, formatIndex, min, max, states);
}

GrItemFmtImpl::GrItemFmtImpl(const char* unit, int formatIndex, float min, float max, const char* states)
    : decimals_(itemFmtDecimals(formatIndex)), min_(min), max_(max) {
  // SetStates blanks unit_, so it has to run before the unit is copied or the unit would be lost.
  SetStates(states);
  copyString(unit_, unit != nullptr ? unit : "", sizeof unit_);
}

void GrItemFmtImpl::SetStates(const char* text) {
  if (text == nullptr) return;
  // These resets hold even when no line parses: the formatter then has no states, no decimals and
  // the range 0 to 100.
  decimals_ = 0;
  min_ = 0;
  max_ = 100;
  unit_[0] = '\0';
  states_.clear();
  // Lines end at CR or LF; runs of them and empty lines give nothing.
  const char* p = text;
  while (*p != '\0') {
    const size_t n = std::strcspn(p, "\r\n");
    if (n > 0) AddStateLine(std::string(p, n).c_str());
    p += n;
    p += std::strspn(p, "\r\n");
  }
  std::sort(states_.begin(), states_.end());
  states_.erase(std::unique(states_.begin(), states_.end()), states_.end());
  if (!states_.empty()) {
    // The list is sorted by value, so its ends are the smallest and largest state.
    min_ = states_.front().value;
    max_ = states_.back().value;
  }
}

void GrItemFmtImpl::AddStateLine(const char* line) {
  sTokens parts(line, ",", true);
  if (parts.Count() < 2) return;
  GrItemFmtState s;
  if (!scanFloatC(parts.Item(0), s.value)) return;
  // A state without a number to compare can never be shown, and would
  // leave the list without an order.
  if (std::isnan(s.value)) return;
  copyString(s.name, parts.Item(1), sizeof s.name);
  states_.push_back(s);
}

// With states 0, 10 and 20, a value of 14 is 4 away from 10 and gives 10. The strict comparison
// lets the first state win a tie, so 15 also gives 10.
float GrItemFmtImpl::Nearest(float v) const {
  if (v >= max_) return max_;
  if (v <= min_) return min_;
  // With no states there is nothing nearer than the value itself.
  float result = v;
  float best = 999999;
  for (const GrItemFmtState& s : states_) {
    const float d = std::fabs(s.value - v);
    if (d < best) {
      best = d;
      result = s.value;
    }
  }
  return result;
}

char* GrItemFmtImpl::Format(char* buffer, int size, float v, bool useStates) const {
  char text[kTextArea] = {};
  if (useStates) {
    if (states_.empty()) {
      copyString(text, "Empty", sizeof text);
    } else {
      const float n = Nearest(v);
      for (const GrItemFmtState& s : states_) {
        // Exact float comparison works because n is a copy of a stored state value. A NaN reading
        // matches no state and leaves the text empty.
        if (s.value == n) {
          copyString(text, s.name, sizeof text);
          break;
        }
      }
    }
  } else if (!(kItemFmtEmpty >= v)) {
    // A value at or below kItemFmtEmpty skips this and yields empty text; the negated test lets
    // NaN through to be printed.
    printFixedC(text, sizeof text, decimals_, static_cast<double>(v));
  }
  return copyString(buffer, text, size);
}

float GrItemFmtImpl::ToFraction(float v) const {
  if (v >= max_) return 1;
  // When min_ equals max_, these two tests catch every ordinary number, so the division never sees
  // a zero span.
  if (v <= min_) return 0;
  return (v - min_) / (max_ - min_);
}

float GrItemFmtImpl::FromFraction(float f) const {
  if (f <= 0) return min_;
  if (f >= 1) return max_;
  return min_ + f * (max_ - min_);
}

float GrItemFmtImpl::Clamp(float v) const {
  if (v > max_) return max_;
  if (v < min_) return min_;
  return v;
}

// Two decimals give a step of 0.01, none a step of 1. Stepping does not limit the result to the
// range; that takes a separate Clamp.
float GrItemFmtImpl::Step() const { return static_cast<float>(1.0 / std::pow(10.0, decimals_)); }

float GrItemFmtImpl::StepUp(float v) const { return v + Step(); }

float GrItemFmtImpl::StepDown(float v) const { return v - Step(); }
