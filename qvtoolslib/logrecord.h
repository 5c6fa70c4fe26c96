// The 368-byte log record that the message manager queues and the UDP log
// transport sends, and its one-line text form.
#pragma once

#include <cstdint>

constexpr uint32_t kLogRecordMagic = 0x59345024;  // the bytes "$P4Y"
constexpr int kLogRecordSize = 368;

// The type of a log record: a message, a warning of three grades or an
// error, and the types the manager itself posts or filters by. The values
// are those of the wire and the viewer's filters.
enum LogType : uint32_t {
  kLogNone0 = 0,
  kLogMessageServer = 1,
  kLogMessageClient = 2,
  kLogCreate = 3,
  kLogDestroy = 4,
  kLogEnter = 5,
  kLogExit = 6,
  kLogMemory = 7,
  kLogMsg = 8,  // a message: what happened
  kLogW1 = 9,   // a warning
  kLogW2 = 10,
  kLogW3 = 11,
  kLogErr = 12,  // an error
  kLogMax = 13,
  kLogAll = 14,
  kLogNone = 15,
};

// In memory the fields are plain members; on the wire they are written one
// by one, little-endian, at fixed offsets.
struct LogRecord {
  uint32_t magic = kLogRecordMagic;
  uint32_t type = 0;
  uint64_t time = 0;  // FILETIME, UTC
  char source[64] = {};
  char objectName[32] = {};
  char text[256] = {};
};

// magic, type, the time now, and the three texts cut to their fields (a null
// text leaves its field all zero bytes).
void logRecordMake(LogRecord* record, uint32_t type, const char* source, const char* objectName,
                   const char* text);
// magic, type 0, time 0; the texts stay.
void logRecordInit(LogRecord* record);
// "hh:mm:ss.mmm Type Object[...]": the local clock time (hour modulo 12),
// the type's name, the object name in brackets and the text; cut to size.
const char* logRecordFormatLine(const LogRecord* record, char* buffer, int size);

// The 368 wire bytes.
void logRecordEncode(const LogRecord& record, uint8_t* out);
// False when fewer than 368 bytes or the magic is wrong; every text comes
// out NUL-terminated.
bool logRecordDecode(const uint8_t* bytes, int count, LogRecord* record);

// The name of a type 0..15 ("" for others).
const char* logTypeName(uint32_t type);
// The type 0..12 of that name, ignoring case; 15 when none matches.
uint32_t logTypeFromName(const char* name);
