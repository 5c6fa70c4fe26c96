// BlkUnits: what a block's value looks like - its units text, display
// format, scale range and an optional list of named states - with the
// table of display formats and the value text.
#pragma once

#include <cstdint>
#include <vector>

#include "qvtoolslib/pstreamrun.h"

class pStreamR;
class pStreamW;

constexpr int32_t kUnitsRecordTag = 1002;
constexpr int32_t kBlockRecordVersion = 120;

// A missing value: at or below this, a value or a setting is unset.
constexpr float kUnsetValueLimit = -1e36f;

struct BlkStateItem {
  static constexpr int kNameSize = 20;
  char name[kNameSize] = {};
  float value = 0.0f;
};

constexpr int32_t kFormatCount = 16;        // entries of the format tables
constexpr int32_t kFormatChoiceCount = 15;  // pictures offered for choice
extern const char* const formatNames[kFormatChoiceCount];
extern const int32_t formatFactors[kFormatCount];
extern const char* const valueFormats[kFormatCount];

// A format index read from a file may be anything: out of range it means
// format 0. The stored index itself is never changed.
int32_t formatIndexOf(int32_t format);
// The picture of a format ("" for format 15, which has none).
const char* formatNameOf(int32_t format);
int32_t formatFactorOf(int32_t format);
const char* valueFormatOf(int32_t format);

class BlkUnits {
 public:
  static constexpr int kUnitsTextSize = 16;

  std::vector<BlkStateItem> states;
  char unitsText[kUnitsTextSize] = {};
  int32_t format = 0;
  float low = 0.0f;
  float high = 100.0f;

  BlkUnits() = default;
  BlkUnits(const BlkUnits& other) = default;
  BlkUnits& operator=(const BlkUnits& other) { assign(other); return *this; }

  // Empty states and units text, format 0, scale 0 to 100.
  void reset();
  void assign(const BlkUnits& other);
  // Sets the units text (at most 15 characters, the rest of the field zeroed).
  void setUnitsText(const char* text);
  // x held within low..high and moved to the nearest state; the list must
  // not be empty.
  float snap(float x) const;

  // Record 1002: units text (16 raw bytes), format, low, high.
  void saveRecord(pStreamW& parent) const;
  static constexpr int32_t kRecordBytes = kRecordHeaderSize + kUnitsTextSize + 12;
  // The record inside a run of the parent's (kRecordBytes).
  void saveRecord(pStreamRun& run) const {
    pStreamRun::Child w(run, kUnitsRecordTag, kBlockRecordVersion);
    run.Write(unitsText, kUnitsTextSize);
    run.PutInt(format);
    run.PutFloat(low);
    run.PutFloat(high);
  }
  void loadRecord(pStreamR& parent);
};

// The text of value x: the state name (useStates), else x in the units'
// value format; a missing value gives the empty text. Cut to size - 1.
char* blockValueText(const BlkUnits& units, char* buffer, int32_t size, float x, bool useStates);

// Rebuilds units from lines "value,name": sorted states, the scale from the
// first to the last state; format 0 and an empty units text.
void stateListParse(BlkUnits& units, const char* text);

// Numbers in value texts and in the texts of state lists and tables are
// written and read with "." whatever the process locale says.
int32_t formatNumber(char* buffer, int32_t size, const char* format, double x);
// The number at the start of text (after blanks); false when there is none.
bool readNumber(const char* text, float& value);

// Reads a record 1002 child into units (used by the old project reader).
void loadUnitsRecord(pStreamR& parent, BlkUnits& units);
