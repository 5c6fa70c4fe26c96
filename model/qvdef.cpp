/*
 * Loads and saves the name and kind byte shared by project nodes; both directions must keep the
 * field order, name first and then kind.
 */
#include "model/qvdef.h"

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/vlstring.h"

QVDef::QVDef(uint8_t kind) : kind_(kind) {}

QVDef::QVDef(pStreamR& parent) { load(parent); }

void QVDef::load(pStreamR& parent) {
  pStreamR r(parent);
  if (r.Version() <= 100) {
    // Old records hold the name as the raw 256-byte field.
    r.ReadBytes(name_, kNameSize);
    // A raw field may fill all 256 bytes, so its last one becomes the terminator.
    name_[kNameSize - 1] = '\0';
  } else {
    vlString name(r);
    copyString(name_, name.CStr(), kNameSize);
  }
  r.ReadChar(kind_);
}

const char* QVDef::getName() { return name_; }

void QVDef::setName(const char* text) { copyString(name_, text, kNameSize); }

void QVDef::save(pStreamW& parent) const {
  pStreamWChild w(parent, kQVDefTag, kQVDefVersion);
  vlString(name_).Save(w);
  w.PutByte(kind_);
}
