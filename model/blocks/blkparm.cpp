/*
 * Stores a block parameter, which holds a typed constant and, when dynamic is set, the name of a
 * source, and supplies the name handling that the block classes build on. Parameters turn into
 * input links through addParmLink, and the rename functions keep stored names in step when a block
 * gets a new name. Text fields have a fixed size, and the helpers that read and write them must
 * agree on it, since the records contain them at full length.
 */
#include "model/blkparm.h"

#include <cstring>

#include "model/blkunits.h"
#include "model/fx/fxparser.h"
#include "model/textfield.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"

const char kNoSource[] = "--none--";

BlkParm BlkParm::wired() {
  BlkParm p;
  // The placeholder is not empty, so addParmLink still makes a link for a wired parameter that has
  // no source yet.
  p.setSource(kNoSource);
  p.dynamic = true;
  return p;
}

BlkParm BlkParm::typed(double constant) {
  BlkParm p;
  p.constant = constant;
  return p;
}

BlkParm BlkParm::make(const char* source, double constant, bool dynamic) {
  BlkParm p;
  p.setSource(source);
  p.constant = constant;
  p.dynamic = dynamic;
  return p;
}

void BlkParm::setSource(const char* name) { setFixedText(source, name, kBlockNameSize); }

void BlkParm::load(pStreamR& parent) {
  pStreamR r(parent);
  {
    // All 16 bytes: the text from byte 8 of a PWM's input runs to the end.
    pStreamR name(r);
    readRawField(name, source, kBlockNameSize);
  }
  if (r.Version() < 116) {
    r.ReadDouble(constant);
  } else {
    // Reading into f keeps the old constant when the record is short, because the value is taken
    // over only after a full four bytes.
    float f = 0.0f;
    if (r.ReadFloat(f) == 4) constant = f;
  }
  r.ReadBool(dynamic);
  if (r.Version() >= 105) r.ReadBool(edge);
}

void BlkParm::save(pStreamW& parent) const {
  pStreamWChild w(parent, kParmRecordTag, kBlockRecordVersion);
  saveNameRecord(w, source);
  w.PutFloat(static_cast<float>(constant));
  w.PutByte(dynamic ? 1 : 0);
  w.PutByte(edge ? 1 : 0);
}

void loadTimeUnit(pStreamR& parent, int32_t& unit) {
  pStreamR r(parent);
  r.ReadInt(unit);
}

void saveTimeUnit(pStreamW& parent, int32_t unit) {
  pStreamWChild w(parent, kTimeUnitRecordTag, kBlockRecordVersion);
  w.PutInt(unit);
}

void addLink(BlkInputLinks& links, int32_t side, double position, const char* source) {
  BlkInputLink* link = new BlkInputLink;
  link->side = side;
  link->position = position;
  link->source = source;
  links.emplace_back(link);
}

void addParmLink(BlkInputLinks& links, const BlkParm& parm, int32_t side, double position) {
  if (parm.dynamic && parm.source[0] != '\0') addLink(links, side, position, parm.source);
}

void addNameLink(BlkInputLinks& links, const char* name, int32_t side, double position) {
  if (name[0] != '\0') addLink(links, side, position, name);
}

namespace {

bool sameName(const char* field, const char* name) {
  if (name == nullptr) return false;
  const size_t n = std::strlen(field);
  // Lengths must agree before the case-blind comparison, so AV1 does not match AV10.
  return n == std::strlen(name) && equalsNoCaseN(field, name, n);
}

bool isWordChar(char c) {
  return (fxCharClass(c) & (FXC_LETTER | FXC_DIGIT)) != 0 || c == '#' || c == '_';
}

}  // namespace

void renameParmSource(BlkParm& parm, const char* oldName, const char* newName) {
  if (!sameName(parm.source, oldName)) return;
  // A removed or blank source turns into the placeholder, so the parameter still counts as having
  // one.
  parm.setSource(newName == nullptr || isBlankText(newName) ? kNoSource : newName);
}

void renameSourceName(char* field, const char* oldName, const char* newName) {
  if (sameName(field, oldName)) setFixedText(field, newName, kBlockNameSize);
}

// Accepts a hit when the character after it cannot continue a word. In "AV10+AV1" the search for
// AV1 hits at index 0, sees the digit 0, skips to the plus sign and returns the hit at index 5.
// Case matters.
const char* findWholeWord(const char* text, const char* word) {
  if (text == nullptr || word == nullptr || word[0] == '\0') return nullptr;
  const size_t n = std::strlen(word);
  const char* p = std::strstr(text, word);
  while (p != nullptr) {
    const char* after = p + n;
    if (!isWordChar(*after)) return p;
    while (isWordChar(*after)) ++after;
    p = std::strstr(after, word);
  }
  return nullptr;
}

void setFixedText(char* field, const char* text, int32_t size) {
  // Clearing first removes the tail of a longer old text, which would otherwise stay in the field
  // behind the new one.
  std::memset(field, 0, static_cast<size_t>(size));
  copyString(field, text, size);
}

void readFixedText(pStreamR& r, char* field, int32_t size) {
  // A field cut short is skipped and keeps its old contents, rather than being half overwritten.
  if (r.Remaining() < size) {
    r.Skip(size);
    return;
  }
  r.ReadBytes(field, size);
  field[size - 1] = '\0';
}

void readRawField(pStreamR& r, char* field, int32_t size) {
  if (r.Remaining() < size) {
    r.Skip(size);
    return;
  }
  r.ReadBytes(field, size);
}

void loadNameRecord(pStreamR& parent, char* field) {
  pStreamR r(parent);
  readFixedText(r, field, kBlockNameSize);
}

void saveNameRecord(pStreamW& parent, const char* field) {
  // The run is sized for one name record, and the call below takes the overload for pStreamRun.
  pStreamRun run(parent, kNameRecordBytes);
  saveNameRecord(run, field);
}
