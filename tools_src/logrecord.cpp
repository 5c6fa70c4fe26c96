/*
 * Builds log records, prints them as one line and converts them to and from a fixed byte layout.
 * logRecordMake stamps the current time and fills the text fields. logRecordEncode stores the
 * numbers low byte first at set offsets, so the layout does not depend on the host, and
 * logRecordDecode reverses it after checking size and magic.
 */
#include "qvtoolslib/logrecord.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "platform/filetime.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/timeutil.h"

namespace {

// Indexed by the type number, so the order matters: 3 is "Create" and 12 is "Err".
const char* const kTypeNames[16] = {"",    "MESSAGE SERVER", "MESSAGE CLIENT", "Create", "Destroy", "Enter",
                                    "Exit", "Memory",        "Msg",            "W1",     "W2",      "W3",
                                    "Err",  "MAX",           "ALL",            "NONE"};

// Copies at most size - 1 characters and a NUL; a null text zeroes the field.
void putText(char* field, size_t size, const char* text) {
  // The whole field is cleared because logRecordEncode copies it in full; old memory would
  // otherwise go out behind the text.
  std::memset(field, 0, size);
  if (text == nullptr) return;
  size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
}

// Byte offsets in the encoded record. The magic takes bytes 0 to 3; source has 80 - 16 = 64 bytes
// and objectName 112 - 80 = 32.
constexpr int kTypeAt = 4;
constexpr int kTimeAt = 8;
constexpr int kSourceAt = 16;
constexpr int kObjectAt = 80;
constexpr int kTextAt = 112;

}  // namespace

void logRecordMake(LogRecord* record, uint32_t type, const char* source, const char* objectName,
                   const char* text) {
  record->magic = kLogRecordMagic;
  record->type = type;
  record->time = platform::nowFileTime();
  putText(record->source, sizeof record->source, source);
  putText(record->objectName, sizeof record->objectName, objectName);
  putText(record->text, sizeof record->text, text);
}

// Sets only the numbers; the text fields keep whatever they held.
void logRecordInit(LogRecord* record) {
  record->magic = kLogRecordMagic;
  record->type = 0;
  record->time = 0;
}

const char* logRecordFormatLine(const LogRecord* record, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return buffer;
  // The texts may come from outside: never read past their fields.
  std::snprintf(buffer, static_cast<size_t>(size), "%s %s[%.*s] %.*s", fileTimeToClockText(record->time), logTypeName(record->type),
                static_cast<int>(sizeof record->objectName), record->objectName,
                static_cast<int>(sizeof record->text), record->text);
  return buffer;
}

// out must have room for kTextAt bytes plus the whole text field.
void logRecordEncode(const LogRecord& record, uint8_t* out) {
  storeLE32(out, record.magic);
  storeLE32(out + kTypeAt, record.type);
  storeLE64(out + kTimeAt, record.time);
  std::memcpy(out + kSourceAt, record.source, sizeof record.source);
  std::memcpy(out + kObjectAt, record.objectName, sizeof record.objectName);
  std::memcpy(out + kTextAt, record.text, sizeof record.text);
}

bool logRecordDecode(const uint8_t* bytes, int count, LogRecord* record) {
  // Tested before record is touched, so refused input leaves it unchanged.
  if (bytes == nullptr || count < kLogRecordSize || loadLE32(bytes) != kLogRecordMagic) return false;
  record->magic = kLogRecordMagic;
  record->type = loadLE32(bytes + kTypeAt);
  record->time = loadLE64(bytes + kTimeAt);
  std::memcpy(record->source, bytes + kSourceAt, sizeof record->source);
  std::memcpy(record->objectName, bytes + kObjectAt, sizeof record->objectName);
  std::memcpy(record->text, bytes + kTextAt, sizeof record->text);
  // The bytes may come without a NUL, so the last byte of each text field is given up for one.
  record->source[sizeof record->source - 1] = '\0';
  record->objectName[sizeof record->objectName - 1] = '\0';
  record->text[sizeof record->text - 1] = '\0';
  return true;
}

const char* logTypeName(uint32_t type) { return type < 16 ? kTypeNames[type] : ""; }

uint32_t logTypeFromName(const char* name) {
  if (name == nullptr) return kLogNone;
  // The search ends at kLogErr, so table names behind it give kLogNone.
  for (uint32_t t = 0; t <= kLogErr; ++t) {
    if (strcasecmp(name, kTypeNames[t]) == 0) return t;
  }
  return kLogNone;
}
