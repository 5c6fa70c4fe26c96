// Block parameters (a constant or the live value of a source block), time
// units, input links, and the small record helpers that every block type
// shares: the 16-byte name record 1001 and raw fixed-size text fields.
#pragma once

#include <cstdint>
#include <vector>

#include "model/blkunits.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/pstreamrun.h"

class pStreamR;
class pStreamW;

constexpr int32_t kNameRecordTag = 1001;
constexpr int32_t kParmRecordTag = 1003;
constexpr int32_t kTimeUnitRecordTag = 1006;
constexpr int32_t kBlockNameSize = 16;

extern const char kNoSource[];  // "--none--"

struct BlkParm {
  // The stored field's 16 bytes as they were read, and a terminator that no
  // load or save touches: a field that fills all 16 (a PWM's head and the
  // f(x) text behind it) reads as one text and is written back whole.
  char source[kBlockNameSize + 1] = {};
  double constant = 0.0;
  bool dynamic = false;
  bool edge = false;

  // Source "--none--", constant 0.0, dynamic: a parameter meant to be wired.
  static BlkParm wired();
  // Empty source, the constant, not dynamic: a parameter meant to be typed in.
  static BlkParm typed(double constant);
  static BlkParm make(const char* source, double constant, bool dynamic);
  // Empty source, constant 0.0, not dynamic.
  static BlkParm none() { return typed(0.0); }

  void setSource(const char* name);
  // Reads the next child record as record 1003 (its tag is not checked).
  void load(pStreamR& parent);
  void save(pStreamW& parent) const;
};

// Time units of a parameter that holds a time.
enum TimeUnit : int32_t { kUnitHours = 0, kUnitMinutes = 1, kUnitSeconds = 2 };
void loadTimeUnit(pStreamR& parent, int32_t& unit);
void saveTimeUnit(pStreamW& parent, int32_t unit);

// One input connection of a block: the side and place of the glyph where
// it enters, and the source block's name inside the block (valid while the
// block lives unchanged).
struct BlkInputLink {
  int32_t side = 0;
  double position = 0.0;
  const char* source = nullptr;
};
using BlkInputLinks = std::vector<CountedPtr<BlkInputLink>>;

void addLink(BlkInputLinks& links, int32_t side, double position, const char* source);
// A parameter gives a link while it is dynamic and its source is not empty.
void addParmLink(BlkInputLinks& links, const BlkParm& parm, int32_t side, double position);
// A plain input name gives a link while it is not empty.
void addNameLink(BlkInputLinks& links, const char* name, int32_t side, double position);

// Renames a matching source (ignoring case); a null or blank new name
// gives "--none--".
void renameParmSource(BlkParm& parm, const char* oldName, const char* newName);
// Renames a matching name field of 16 bytes (ignoring case); no blank rule.
void renameSourceName(char* field, const char* oldName, const char* newName);
// The next whole-word occurrence of word in text (case-sensitive): one not
// followed by a letter, '#', '_' or a digit. Null when there is none.
const char* findWholeWord(const char* text, const char* word);

// Fixed-size fields: set with the rest of the field zeroed, so that a field
// is written to a file the same way whatever it held before.
void setFixedText(char* field, const char* text, int32_t size);
// Reads size raw bytes into the field and terminates it; a record too short
// for the field leaves the field as it was.
void readFixedText(pStreamR& r, char* field, int32_t size);
// Reads size raw bytes into the field as they are, the last one included;
// a record too short for the field leaves the field as it was.
void readRawField(pStreamR& r, char* field, int32_t size);
// The name record 1001 version 120: a 16-byte name.
void loadNameRecord(pStreamR& parent, char* field);
void saveNameRecord(pStreamW& parent, const char* field);
constexpr int32_t kNameRecordBytes = kRecordHeaderSize + kBlockNameSize;
// The name record inside a run of the parent's (kNameRecordBytes).
inline void saveNameRecord(pStreamRun& run, const char* field) {
  pStreamRun::Child w(run, kNameRecordTag, kBlockRecordVersion);
  run.Write(field, kBlockNameSize);
}
