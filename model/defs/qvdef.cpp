/*
 * Keeps the name and kind byte shared by definitions and converts them to and from one record,
 * reading both the older raw name field and the newer string form.
 */
#include "model/qvdef.h"

#include <cstring>

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/vlstring.h"

QVDef::QVDef(uint8_t kind) : kind_(kind) {}

QVDef::QVDef(pStreamR& parent) { load(parent); }

void QVDef::load(pStreamR& parent) {
  pStreamR r(parent);
  if (r.Version() <= 100) {
    // Old records hold the name as the raw 256-byte field.
    if (r.Remaining() >= kNameSize) {
      name_.assignRaw(reinterpret_cast<const char*>(r.Cursor()));
      r.Skip(kNameSize);
    }
  } else {
    const char* text = nullptr;
    const int32_t n = viewvlString(r, text);
    name_.assignN(text, static_cast<size_t>(n));
  }
  r.ReadChar(kind_);
}

const char* QVDef::getName() { return name_; }

void QVDef::setName(const char* text) { name_.assign(text); }

void QVDef::save(pStreamW& parent) const {
  const char* name = name_;
  const auto size = static_cast<int32_t>(std::strlen(name)) + 1;
  // The size counts the header, the name with its NUL and one byte for the kind. A field added to
  // the record must be added to this sum too.
  pStreamRun run(parent, kRecordHeaderSize + vlStringRecordSize(size) + 1);
  pStreamRun::Child w(run, kQVDefTag, kQVDefVersion);
  savevlString(run, name, size);
  run.PutByte(kind_);
}
