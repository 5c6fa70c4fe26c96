/*
 * Decodes the bodies of SHP replies into the records the controller runtime works with. Readers of
 * several fields collect them in locals and assign to the caller's objects at the end, so the
 * order of the reads is the wire format and the order of the assignments is free. A failed read
 * can leave the stream part-way through the body, so the same reader cannot simply be called again
 * on it. The helpers at the top handle counted bytes, fixed-size texts and copies into caller
 * buffers.
 */
#include "RemoteNetworkControllerIntf/shpreplies.h"

#include <cstring>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "qvtoolslib/bytes.h"

namespace {

constexpr int32_t kFixedTextSize = 256;
constexpr int32_t kNameTextSize = 64;
constexpr int32_t kFlashLogSize = 257;  // at most 256 characters and the NUL

// n bytes of the record into a new blob; false when fewer remain.
bool readCounted(pStreamR& r, uint32_t n, CountedPtr<Blob>& out) {
  // Compared as unsigned before any cast to int32_t, so a length such as 0xFFFFFFFF is refused
  // before a blob is allocated.
  if (n > static_cast<uint32_t>(r.Remaining())) return false;
  CountedPtr<Blob> blob(newBlobImpl(static_cast<int32_t>(n)));
  if (!blob) return false;
  // A length of zero skips the read but still yields a blob, so success means out holds one.
  if (n > 0 && r.ReadBytes(blob->Data(), static_cast<int32_t>(n)) != static_cast<int32_t>(n)) return false;
  out = blob;
  return true;
}

// A fixed text field: size raw bytes, kept terminated.
bool readFixedText(pStreamR& r, char* field, int32_t size) {
  if (r.ReadBytes(field, size) != size) return false;
  // The last byte is given up for the NUL, so a 256-byte field keeps at most 255 characters even
  // when the sender filled it.
  field[size - 1] = '\0';
  return true;
}

bool readText(pStreamR& r, char* buffer, int32_t size) { return r.ReadString(buffer, size) > 0; }

// Copies a place text into the caller's buffer (none or size 0: nothing).
void copyOut(const char* text, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return;
  // strncpy writes no NUL when the text fills the space, hence the explicit one that follows; a
  // longer text is cut to size - 1 characters.
  std::strncpy(out, text, static_cast<size_t>(size - 1));
  out[size - 1] = '\0';
}

}  // namespace

bool readGetDefReply(pStreamR& r, ShpChunkReply& out) {
  ShpChunkReply c;
  uint32_t length = 0;
  // The chunk's own length stands between index and total on the wire; it is not a member of
  // ShpChunkReply and only sizes the blob.
  if (r.ReadUInt(c.count) != 4 || r.ReadUInt(c.index) != 4 || r.ReadUInt(length) != 4 || r.ReadUInt(c.total) != 4)
    return false;
  if (!readCounted(r, length, c.bytes)) return false;
  out = c;
  return true;
}

bool readFloatReply(pStreamR& r, float& out) { return r.ReadFloat(out) == 4; }

bool readByteReply(pStreamR& r, uint8_t& out) { return r.ReadChar(out) == 1; }

bool readUIntReply(pStreamR& r, uint32_t& out) { return r.ReadUInt(out) == 4; }

bool readLengthBytesReply(pStreamR& r, CountedPtr<Blob>& out) {
  uint32_t n = 0;
  return r.ReadUInt(n) == 4 && readCounted(r, n, out);
}

// uint32, four bytes, 8-byte stamp, 16 bytes, 16 bytes, 8 bytes, then the
// extra byte, the data-ready flag and one byte that nothing keeps.
bool readIdentReply(pStreamR& r, DeviceIdentRecord& out) {
  // This one check covers the whole record, 4 + 4 + 8 + 16 + 16 + 8 + 3 = 59 bytes, which is why
  // the reads below do not test their results.
  if (r.Remaining() < kIdentRecordWireSize) return false;
  DeviceIdentRecord d;
  uint8_t spare = 0;
  r.ReadUInt(d.word0);
  r.ReadChar(d.model);
  r.ReadChar(d.byte5);
  r.ReadChar(d.versionMajor);
  r.ReadChar(d.versionMinor);
  r.ReadUInt64(d.stamp);
  r.ReadBytes(d.text1, sizeof d.text1);
  r.ReadBytes(d.text2, sizeof d.text2);
  r.ReadBytes(d.text3, sizeof d.text3);
  r.ReadChar(d.extra);
  r.ReadChar(d.dataReady);
  r.ReadChar(spare);
  out = d;
  return true;
}

bool readFlashStatusReply(pStreamR& r, FlashState& out) {
  uint32_t v[5] = {};
  for (uint32_t& x : v) {
    if (r.ReadUInt(x) != 4) return false;
  }
  // Filled by position, so the member order of FlashState has to match the order of the five
  // words.
  out = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
         static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4])};
  return true;
}

bool readTextReply(pStreamR& r, char* buffer, int32_t size) {
  // The text lands in a local first, so a failed read leaves the caller's buffer untouched and a
  // smaller buffer gets a cut copy.
  char text[kFlashLogSize];
  if (buffer == nullptr || size < 1 || !readText(r, text, sizeof text)) return false;
  copyOut(text, buffer, size);
  return true;
}

// Exclusive bound: 24 becomes 2024 and 99 becomes 2099, while 100 and above are taken as full
// years.
static constexpr uint16_t kRtcTwoDigitYearEnd = 100;
static constexpr uint16_t kRtcReplyCentury = 2000;

bool readRTCReply(pStreamR& r, SYSTEMTIME& out) {
  uint16_t f[7];
  for (uint16_t& x : f) {
    if (r.ReadUShort(x) != 2) return false;
  }
  // A controller that reports the two-digit year gets the century the
  // local runtime gives it, so callers see one form from both runtimes.
  out.wYear = f[0] < kRtcTwoDigitYearEnd ? static_cast<uint16_t>(f[0] + kRtcReplyCentury) : f[0];
  out.wMonth = f[1];
  // The day of the week comes before the day of the month, as in SYSTEMTIME; putClockFields writes
  // the same order.
  out.wDayOfWeek = f[2];
  out.wDay = f[3];
  out.wHour = f[4];
  out.wMinute = f[5];
  out.wSecond = f[6];
  return true;
}

bool readCtrlStatusReply(pStreamR& parent, CtrlStatus& out) {
  // Opens the record nested in the reply; its own version, not the parent's, decides which fields
  // follow.
  pStreamR r(parent);
  const int32_t v = r.Version();
  if (r.IsEmpty() || v < kCtrlStatusVersionMin || v > kCtrlStatusVersionMax) return false;
  CtrlStatus s;
  // Receives a word that no member keeps; it has to be read so that the next field starts at the
  // right byte.
  uint32_t unkept = 0;
  bool ok = r.ReadUInt(s.flags) == 4 && r.ReadUInt(unkept) == 4 && r.ReadUInt64(s.ncValue) == 8 &&
            r.ReadUInt64(s.configSum) == 8 && r.ReadUInt(s.ncField1) == 4 && r.ReadUInt(s.ncField2) == 4 &&
            readFixedText(r, s.versionText, kFixedTextSize) && readFixedText(r, s.ncText1, kFixedTextSize) &&
            readFixedText(r, s.ncText2, kFixedTextSize) && r.ReadUInt64(s.time) == 8 &&
            r.ReadUInt64(s.ncTimeValue) == 8 && readText(r, s.ncName, kNameTextSize) &&
            r.ReadUInt(s.ncField3) == 4 && r.ReadUInt(s.ncField4) == 4;
  // Versions build on each other: 101 adds the cycle times, 102 the nvChanged byte and 103 the
  // recording interval, so a 102 record goes through the first two steps.
  if (ok && v >= 101) {
    uint32_t n = 0;
    // Dividing the remaining bytes avoids the overflow that n * 4 could have, and bounds how far
    // cycleTimes can grow.
    ok = r.ReadUInt(n) == 4 && n <= static_cast<uint32_t>(r.Remaining()) / 4;
    for (uint32_t i = 0; ok && i < n; ++i) {
      int32_t t = 0;
      ok = r.ReadInt(t) == 4;
      s.cycleTimes.push_back(t);
    }
  }
  if (ok && v >= 102) ok = r.ReadChar(s.nvChanged) == 1;
  if (ok && v >= 103) ok = r.ReadInt(s.recordingInterval) == 4;
  if (!ok) return false;
  // Fields this version does not carry keep the caller's values.
  if (v < 101) s.cycleTimes = out.cycleTimes;
  if (v < 102) s.nvChanged = out.nvChanged;
  if (v < 103) s.recordingInterval = out.recordingInterval;
  // No version read here carries ncWord, so the caller's value is saved before the whole struct is
  // replaced.
  s.ncWord = out.ncWord;
  out = s;
  return true;
}

bool readCurrentWeatherReply(pStreamR& r, char* text, int32_t size, WeatherCurrentRec& out) {
  char place[kFixedTextSize];
  StatRecordA a;
  if (!readText(r, place, sizeof place) || loadStatRecordA(r, a) != 33) return false;
  copyOut(place, text, size);
  out.valid = a.valid;
  out.code = static_cast<int32_t>(a.word);
  // The order of this list pairs the members with a.values[0] to a.values[4].
  float* fields[5] = {&out.temperature, &out.humidity, &out.windDirection, &out.windSpeed, &out.dewPoint};
  // The integers hold float bit patterns: 0x41200000 stands for 10.0, where a numeric cast would
  // give over a thousand million.
  for (int i = 0; i < 5; ++i) *fields[i] = bitsFloat(static_cast<uint32_t>(a.values[i]));
  out.time = doubleBits(a.number);
  return true;
}

bool readForecastWeatherReply(pStreamR& r, char* text, int32_t size, WeatherForecastRec& out) {
  char place[kFixedTextSize];
  StatRecordB b;
  if (!readText(r, place, sizeof place) || loadStatRecordB(r, b) != 21) return false;
  copyOut(place, text, size);
  out.valid = b.valid;
  out.high = bitsFloat(static_cast<uint32_t>(b.first));
  out.low = bitsFloat(static_cast<uint32_t>(b.second));
  out.code = static_cast<int32_t>(b.word);
  out.time = doubleBits(b.number);
  return true;
}

bool readPreconfigReply(pStreamR& r, PreConfigRecord& out) {
  // Three single bytes and the 9-byte password make 12, so the reads below cannot run short.
  if (r.Remaining() < 12) return false;
  PreConfigRecord p;
  r.ReadChar(p.model);
  r.ReadChar(p.key);
  r.ReadChar(p.kind);
  r.ReadBytes(p.password, sizeof p.password);
  // The ninth byte is overwritten, which leaves at most eight password characters.
  p.password[sizeof p.password - 1] = '\0';
  out = p;
  return true;
}

MBResult* readMBResultReply(pStreamR& r) {
  if (r.Remaining() < kRecordHeaderSize) return nullptr;
  return loadMBResult(r);
}

bool readValuesReply(pStreamR& r, uint32_t n, std::vector<float>& out) {
  // The reply carries no count, so n has to be the number of cords sent by writeDevGetVs. With 40
  // bytes left, n may be at most 10.
  if (n > static_cast<uint32_t>(r.Remaining()) / 4) return false;
  std::vector<float> v(n);
  for (float& x : v) r.ReadFloat(x);
  out = std::move(v);
  return true;
}

bool readCountedValuesReply(pStreamR& r, uint32_t capacity, int32_t& count, std::vector<float>& out) {
  uint32_t n = 0;
  if (r.ReadUInt(n) != 4 || n > capacity || n > static_cast<uint32_t>(r.Remaining()) / 4) return false;
  // The vector grows but never shrinks, so count and not out.size() tells how many values are
  // fresh.
  if (out.size() < n) out.resize(n);
  for (uint32_t i = 0; i < n; ++i) r.ReadFloat(out[i]);
  count = static_cast<int32_t>(n);
  return true;
}

bool readCountedBytesReply(pStreamR& r, uint32_t capacity, int32_t& count, std::vector<uint8_t>& out) {
  uint32_t n = 0;
  if (r.ReadUInt(n) != 4 || n > capacity || n > static_cast<uint32_t>(r.Remaining())) return false;
  // With 20 bytes already held and n = 5, entries 5 to 19 keep their earlier contents.
  if (out.size() < n) out.resize(n);
  if (n > 0) r.ReadBytes(out.data(), static_cast<int32_t>(n));
  count = static_cast<int32_t>(n);
  return true;
}

bool readUploadStatusReply(pStreamR& r, ShpUploadStatus& out) {
  ShpUploadStatus s;
  // The text takes its full 256 bytes on the wire even when short, so the done flag sits at offset
  // 4 + 4 + 1 + 256 = 265.
  if (r.ReadInt(s.page) != 4 || r.ReadInt(s.pageCount) != 4 || r.ReadChar(s.error) != 1 ||
      !readFixedText(r, s.text, sizeof s.text) || r.ReadChar(s.done) != 1)
    return false;
  out = s;
  return true;
}

bool readControllerNameReply(uint32_t type, const uint8_t* bytes, int32_t length, int32_t& serverVersion) {
  // This reply arrives as plain bytes and not as a record, so type and length are tested here
  // before four bytes are loaded as little-endian; further bytes are ignored.
  if (type != kControllerNameReply || bytes == nullptr || length < 4) return false;
  serverVersion = static_cast<int32_t>(loadLE32(bytes));
  return true;
}
