/*
 * Describes how a block's value is shown: number format, unit text, range and an optional list of
 * named states. Format indices pass through formatIndexOf before they reach the parallel tables.
 * stateListParse fills the states sorted by value and takes the range from them, snap moves a
 * value to a state or a limit, and blockValueText turns the result into text. Loading a unit
 * record sets the text, format and limits but leaves the states alone.
 */
#include "model/blkunits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/textfield.h"
#include "qvtoolslib/cnumbers.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"

const char* const formatNames[kFormatChoiceCount] = {
    "####",   "##.#",   "#.##",   "#####",   "###.#",   "##.##",   "#.###", "######",
    "####.#", "###.##", "##.###", "#.####", "####.##", "###.###", "##.####"};

// Ten to the power of the decimals in the valueFormats entry at the same index: entry 6 is %5.3f,
// so its factor is 1000. The last entry has a factor and a format but no name.
const int32_t formatFactors[kFormatCount] = {1, 10, 100, 1, 10, 100, 1000, 1,
                                             10, 100, 1000, 10000, 100, 1000, 10000, 1};

const char* const valueFormats[kFormatCount] = {
    "%4.0f", "%4.1f", "%4.2f", "%5.0f", "%5.1f", "%5.2f", "%5.3f", "%6.0f",
    "%6.1f", "%6.2f", "%6.3f", "%6.4f", "%7.2f", "%7.3f", "%7.4f", "%8.0f"};

int32_t formatNumber(char* buffer, int32_t size, const char* format, double x) {
  return formatNumberC(buffer, size, format, x);
}

bool readNumber(const char* text, float& value) { return scanFloatC(text, value); }

// An unknown index falls back to 0, so 99 formats as %4.0f.
int32_t formatIndexOf(int32_t format) { return format >= 0 && format < kFormatCount ? format : 0; }

const char* formatNameOf(int32_t format) {
  const int32_t f = formatIndexOf(format);
  return f < kFormatChoiceCount ? formatNames[f] : "";
}

int32_t formatFactorOf(int32_t format) { return formatFactors[formatIndexOf(format)]; }

const char* valueFormatOf(int32_t format) { return valueFormats[formatIndexOf(format)]; }

void BlkUnits::reset() {
  states.clear();
  std::memset(unitsText, 0, sizeof unitsText);
  format = 0;
  low = 0.0f;
  high = 100.0f;
}

void BlkUnits::assign(const BlkUnits& other) {
  // Clearing the states below would empty the source as well if both were the same object.
  if (this == &other) return;
  states.clear();
  for (const BlkStateItem& s : other.states) {
    BlkStateItem item;
    copyString(item.name, s.name, sizeof item.name);
    item.value = s.value;
    states.push_back(item);
  }
  format = other.format;
  high = other.high;
  low = other.low;
  std::memcpy(unitsText, other.unitsText, sizeof unitsText);
  unitsText[kUnitsTextSize - 1] = '\0';
}

void BlkUnits::setUnitsText(const char* text) {
  std::memset(unitsText, 0, sizeof unitsText);
  copyString(unitsText, text, sizeof unitsText);
}

float BlkUnits::snap(float x) const {
  // The limits come first, even where no state has that value. In between the nearest state wins,
  // and a tie goes to the one listed earlier: with states 0, 5 and 10 and limits 0 and 10, 2.5
  // gives 0 and 2.6 gives 5.
  if (x >= high) return high;
  if (x <= low) return low;
  if (states.empty()) return x;
  double best = 999999.0;
  float value = states.front().value;
  for (const BlkStateItem& s : states) {
    const double d = std::fabs(static_cast<double>(s.value) - x);
    if (d < best) {
      best = d;
      value = s.value;
    }
  }
  return value;
}

void BlkUnits::saveRecord(pStreamW& parent) const {
  pStreamRun run(parent, kRecordBytes);
  saveRecord(run);
}

void BlkUnits::loadRecord(pStreamR& parent) {
  pStreamR r(parent);
  // Read into a local first, so a short record leaves the present text whole.
  char text[kUnitsTextSize];
  if (r.ReadBytes(text, kUnitsTextSize) == kUnitsTextSize) {
    std::memcpy(unitsText, text, sizeof unitsText);
    unitsText[kUnitsTextSize - 1] = '\0';
  }
  r.ReadInt(format);
  r.ReadFloat(low);
  r.ReadFloat(high);
}

void loadUnitsRecord(pStreamR& parent, BlkUnits& units) { units.loadRecord(parent); }

char* blockValueText(const BlkUnits& units, char* buffer, int32_t size, float x, bool useStates) {
  if (buffer == nullptr || size < 1) return buffer;
  char text[64] = {};
  if (useStates) {
    if (units.states.empty()) {
      copyString(text, "Empty", sizeof text);
    } else {
      const float s = units.snap(x);
      if (s >= 0.0f) {
        for (const BlkStateItem& item : units.states) {
          // Exact comparison works because snap hands back a state's own value. A limit that is
          // not a state, like a negative result, leaves the text empty.
          if (item.value == s) {
            copyString(text, item.name, sizeof text);
            break;
          }
        }
      }
    }
  } else if (x > kUnsetValueLimit) {
    // Values at or below kUnsetValueLimit skip this and show as blank.
    formatNumber(text, sizeof text, valueFormatOf(units.format), static_cast<double>(x));
  }
  return copyString(buffer, text, size);
}

void stateListParse(BlkUnits& units, const char* text) {
  // The lines have the form value,name, and the reset also drops the format and unit text. Lines
  // with fewer than two pieces or an unreadable number are skipped. "10,High" and "0,Low" end up
  // as Low 0 and High 10 with limits 0 and 10; with no usable line the limits stay 0 and 100.
  units.reset();
  sTokens lines(text != nullptr ? text : "", "\r\n");
  for (int32_t i = 0; i < lines.Count(); ++i) {
    sTokens pieces(lines.Item(i), ",", true);
    float value = 0.0f;
    if (pieces.Count() < 2 || !readNumber(pieces.Item(0), value)) continue;
    BlkStateItem item;
    copyString(item.name, pieces.Item(1), sizeof item.name);
    item.value = value;
    units.states.push_back(item);
  }
  std::stable_sort(units.states.begin(), units.states.end(),
                   [](const BlkStateItem& a, const BlkStateItem& b) { return a.value < b.value; });
  auto same = [](const BlkStateItem& a, const BlkStateItem& b) {
    return a.value == b.value && std::strcmp(a.name, b.name) == 0;
  };
  // unique drops equal neighbours, so the sort has to come first. Equal values with different
  // names stay, in input order.
  units.states.erase(std::unique(units.states.begin(), units.states.end(), same), units.states.end());
  if (!units.states.empty()) {
    units.low = units.states.front().value;
    units.high = units.states.back().value;
  }
}
