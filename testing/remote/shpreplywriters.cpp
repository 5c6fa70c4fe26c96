/*
 * Writes two reply records field by field, so the order and widths of the calls are the wire
 * layout that a reader has to mirror. The identification goes straight into the caller's record,
 * while the status opens a nested one.
 */
#include "testing/remote/shpreplywriters.h"

#include "qvtoolslib/textutil.h"

namespace {

constexpr int32_t kCtrlStatusRecord = 3007;
constexpr int32_t kTextField = 256;
constexpr int32_t kNameField = 64;

// A text in a field of kTextField bytes, zero-filled, the last byte always 0.
void putTextField(pStreamW& w, const char* text) {
  char field[kTextField] = {};
  copyString(field, text, sizeof field);
  w.Write(field, kTextField);
}

}  // namespace

void writeIdentRecord(pStreamW& w, const DeviceIdentRecord& ident) {
  w.PutUInt(ident.word0);
  w.PutByte(ident.model);
  w.PutByte(ident.byte5);
  w.PutByte(ident.versionMajor);
  w.PutByte(ident.versionMinor);
  w.PutUInt64(ident.stamp);
  w.Write(ident.text1, sizeof ident.text1);
  w.Write(ident.text2, sizeof ident.text2);
  w.Write(ident.text3, sizeof ident.text3);
  w.PutByte(ident.extra);
  w.PutByte(ident.dataReady);
  // The last zero completes the size: 4 + 4 + 8 + 40 + 3 = 59 bytes.
  w.PutByte(0);
}

void writeCtrlStatus(pStreamW& parent, const CtrlStatus& s, int32_t version) {
  pStreamWChild w(parent, kCtrlStatusRecord, version);
  w.PutUInt(s.flags);
  w.PutUInt(s.ncWord);
  w.PutUInt64(s.ncValue);
  w.PutUInt64(s.configSum);
  w.PutUInt(s.ncField1);
  w.PutUInt(s.ncField2);
  putTextField(w, s.versionText);
  putTextField(w, s.ncText1);
  putTextField(w, s.ncText2);
  w.PutUInt64(s.time);
  w.PutUInt64(s.ncTimeValue);
  char name[kNameField] = {};
  copyString(name, s.ncName, sizeof name);
  w.PutString(name);
  w.PutUInt(s.ncField3);
  w.PutUInt(s.ncField4);
  // Newer fields only follow older ones: version 102 gets the times and the flag but no interval.
  // An empty list still writes its count, 0.
  if (version >= 101) {
    w.PutUInt(static_cast<uint32_t>(s.cycleTimes.size()));
    for (int32_t t : s.cycleTimes) w.PutInt(t);
  }
  if (version >= 102) w.PutByte(s.nvChanged);
  if (version >= 103) w.PutInt(s.recordingInterval);
}
