/*
 * Checks a log record from filling it in, through its byte form and back, to the line of text
 * shown for it. Fixed offsets tie the encoder to the wire layout: magic at 0, type at 4, time at
 * 8, then source, object name and text at 16, 80 and 112. The later tests cover cutting of long
 * strings, refusal of bad input by the decoder, formatting into buffers of different sizes, and
 * the mapping between type names and numbers. The tests share no state.
 */
#include "qvtoolslib/logrecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "platform/filetime.h"
#include "qvtoolslib/bytes.h"

namespace {

TEST(LogRecord, WireLayoutIsByteExact) {
  LogRecord r;
  logRecordMake(&r, 12, "qvstudio", "CommRTDev2", "hello");
  r.time = 0x0123456789ABCDEFull;
  uint8_t b[kLogRecordSize];
  // The fill is nonzero so that the zero checks below prove the encoder writes the padding itself.
  std::memset(b, 0xEE, sizeof b);
  logRecordEncode(r, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "$P4Y");
  const uint8_t type[] = {12, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b + 4, type, 4), 0);
  const uint8_t time[] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  EXPECT_EQ(std::memcmp(b + 8, time, 8), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(b + 16), "qvstudio");
  EXPECT_STREQ(reinterpret_cast<char*>(b + 80), "CommRTDev2");
  EXPECT_STREQ(reinterpret_cast<char*>(b + 112), "hello");
  // Unused bytes of each field are zero.
  for (int i = 16 + 8; i < 80; ++i) EXPECT_EQ(b[i], 0) << i;
  for (int i = 112 + 5; i < 368; ++i) EXPECT_EQ(b[i], 0) << i;

  LogRecord back;
  ASSERT_TRUE(logRecordDecode(b, kLogRecordSize, &back));
  EXPECT_EQ(back.type, 12u);
  EXPECT_EQ(back.time, r.time);
  EXPECT_STREQ(back.text, "hello");
}

TEST(LogRecord, TextsAreCutToTheirFields) {
  std::string longText(400, 't'), longSource(100, 's'), longName(40, 'n');
  LogRecord r;
  // Read before the record is made, so the record's own time can't be earlier.
  uint64_t before = platform::nowFileTime();
  logRecordMake(&r, 8, longSource.c_str(), longName.c_str(), longText.c_str());
  EXPECT_GE(r.time, before);
  EXPECT_EQ(r.magic, kLogRecordMagic);
  EXPECT_EQ(std::string(r.source), longSource.substr(0, 63));
  EXPECT_EQ(std::string(r.objectName), longName.substr(0, 31));
  EXPECT_EQ(std::string(r.text), longText.substr(0, 255));

  logRecordMake(&r, 8, nullptr, nullptr, nullptr);
  for (char c : r.text) EXPECT_EQ(c, 0);
  std::strcpy(r.text, "kept");
  // Init clears type and time but leaves the text as it was, so a reused record still holds its
  // old strings.
  logRecordInit(&r);
  EXPECT_EQ(r.type, 0u);
  EXPECT_EQ(r.time, 0u);
  EXPECT_STREQ(r.text, "kept");
}

TEST(LogRecord, DecodeChecksLengthMagicAndTerminators) {
  uint8_t b[kLogRecordSize + 4];
  // With 'x' everywhere no string has a terminator. The decoder must end each one inside its
  // field, which gives 63, 31 and 255 characters.
  std::memset(b, 'x', sizeof b);
  storeLE32(b, kLogRecordMagic);
  LogRecord r;
  EXPECT_FALSE(logRecordDecode(b, kLogRecordSize - 1, &r));
  EXPECT_FALSE(logRecordDecode(nullptr, kLogRecordSize, &r));
  ASSERT_TRUE(logRecordDecode(b, sizeof b, &r));
  EXPECT_EQ(std::strlen(r.source), 63u);
  EXPECT_EQ(std::strlen(r.objectName), 31u);
  EXPECT_EQ(std::strlen(r.text), 255u);
  b[0] = 'X';
  EXPECT_FALSE(logRecordDecode(b, sizeof b, &r));
}

TEST(LogRecord, FormatLine) {
  tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 13;
  local.tm_min = 5;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  time_t t = mktime(&local);
  LogRecord r;
  logRecordMake(&r, 8, "src", "A", "B");
  // The epoch offset is added in seconds before scaling. The extra 2500000 ticks are a quarter of
  // a second and show up as .250.
  r.time = (static_cast<uint64_t>(t) + platform::kFileTimeUnixEpochSeconds) * platform::kFileTimePerSecond +
           2500000;
  char line[128];
  // Hour 13 prints as 01, since the line uses a 12-hour clock.
  EXPECT_STREQ(logRecordFormatLine(&r, line, sizeof line), "01:05:07.250 Msg[A] B");
  char small[10];
  // Ten bytes hold nine characters and the terminator, so the line is cut after "01:05:07.".
  EXPECT_STREQ(logRecordFormatLine(&r, small, sizeof small), "01:05:07.");
  r.type = 99;  // an unknown type has no name
  EXPECT_STREQ(logRecordFormatLine(&r, line, sizeof line), "01:05:07.250 [A] B");
}

TEST(LogRecord, TypeNames) {
  struct Case {
    const char* name;
    uint32_t type;
  } cases[] = {{"", 0}, {"msg", 8}, {"ERR", 12}, {"create", 3}, {"w3", 11}, {"MAX", 15}, {"ALL", 15}, {"x", 15}};
  // An empty name gives 0, but the unknown name "x" gives 15, the same number as MAX and ALL.
  for (const auto& c : cases) EXPECT_EQ(logTypeFromName(c.name), c.type) << c.name;
  EXPECT_STREQ(logTypeName(1), "MESSAGE SERVER");
  EXPECT_STREQ(logTypeName(15), "NONE");
  EXPECT_STREQ(logTypeName(16), "");
}

}  // namespace
