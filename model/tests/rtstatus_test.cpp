// The status record of the runtime interface and the path of a point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/controllerrt.h"
#include "model/tests/record_helpers.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/pstream.h"

namespace {

// A top-level record (tag 3000, version 100) whose body is the wire form
// of a status: i32 code, i32 text length, the text bytes.
std::vector<uint8_t> wireStatus(int32_t code, const std::string& text) {
  // Numbers are little-endian, so the finished record has its tag at byte 0, version at 4, body
  // length at 8, status code at 12, text length at 16 and the text from byte 20 on.
  std::vector<uint8_t> body;
  appendLE32(body, code);
  appendLE32(body, static_cast<int32_t>(text.size()));
  body.insert(body.end(), text.begin(), text.end());
  std::vector<uint8_t> record;
  appendLE32(record, 3000);
  appendLE32(record, 100);
  appendLE32(record, static_cast<int32_t>(body.size()));
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

}  // namespace

TEST(RTStatus, SetKeepsAtMost255Characters) {
  RTStatus s;
  const std::string long300(300, 'x');
  s.Set(101005, long300.c_str());
  EXPECT_EQ(s.code, 101005);
  // Building a string from the text stops at the first zero byte, so equality also proves that the
  // terminator sits right behind the 255th character.
  EXPECT_EQ(std::string(s.text), std::string(255, 'x'));
  // A null text is accepted and empties the old one, while the code is still taken over.
  s.Set(101004, nullptr);
  EXPECT_EQ(s.code, 101004);
  EXPECT_STREQ(s.text, "");
}

TEST(RTStatus, FormatIsCutAndNeverOverruns) {
  RTStatus s;
  const std::string name(400, 'n');
  // Format hands back the code it was given. The full text would be 11 + 400 + 11 = 422
  // characters, so the cut falls inside the name and the closing words are lost.
  EXPECT_EQ(s.Format(101014, "Comm name (%s) not found", name.c_str()), 101014);
  EXPECT_EQ(std::strlen(s.text), 255u);
  EXPECT_EQ(std::string(s.text, 11), "Comm name (");
  EXPECT_STREQ(s.Formatted(101006, "Device(%d) not found", 7).text, "Device(7) not found");
}

TEST(RTStatus, OnlyCode101001IsOk) {
  struct Case {
    RTStatus status;
    bool ok;
  };
  const Case cases[] = {
      {rtStatusOk, true},
      {statusSuccess, false},  // the internal convention is not success here
      {rtStatusNotImplemented, false},
      {RTStatus{101008, "busy reconfigering"}, false},
  };
  // IsError must be the exact opposite of IsOk, so code 0 counts as an error here too.
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.IsOk(), c.ok) << c.status.code << " " << c.status.text;
    EXPECT_EQ(c.status.IsError(), !c.ok) << c.status.code;
  }
  RTStatus s{101005, "x"};
  s.SetOk();
  EXPECT_TRUE(s.IsOk());
  EXPECT_STREQ(s.text, "");
  // Clear is not SetOk: it leaves code 0, which IsOk refuses because it accepts 101001 alone.
  s.Clear();
  EXPECT_EQ(s.code, 0);
  EXPECT_FALSE(s.IsOk());
}

TEST(RTStatus, SharedRecordsHoldTheirTexts) {
  EXPECT_EQ(rtStatusNotImplemented.code, 101007);
  EXPECT_STREQ(rtStatusNotImplemented.text, "Not Implemented Yet");
  EXPECT_STREQ(rtStatusNotSupported.text, "Not Supported");
  EXPECT_STREQ(rtStatusInternalNC.text, "Function not supported on Internal NC device");
  EXPECT_EQ(statusSuccess.code, 0);
  EXPECT_STREQ(statusSuccess.text, "Success");
  EXPECT_STREQ(rtStatusOk.text, "");
}

TEST(RTStatus, DataStatusTurnsOnlySuccessIntoZero) {
  // The stale content shows that both fields are overwritten, the text included when success turns
  // into code 0.
  RTStatus out{42, "stale"};
  rtStatusOk.toDataStatus(out);
  EXPECT_EQ(out.code, 0);
  EXPECT_STREQ(out.text, "");
  RTStatus missing{101005, "Dev address (3) not found"};
  missing.toDataStatus(out);
  EXPECT_EQ(out.code, 101005);
  EXPECT_STREQ(out.text, "Dev address (3) not found");
}

TEST(RTStatus, CopyTakesCodeAndText) {
  RTStatus a{101012, "Device upload already in progress."};
  RTStatus b;
  b.Copy(a);
  EXPECT_EQ(b.code, 101012);
  EXPECT_STREQ(b.text, "Device upload already in progress.");
}

TEST(RTStatus, WireTextOf1000BytesReadsAs255) {
  const std::string text(1000, 'w');
  readRecord(wireStatus(101003, text), [](pStreamR& r) {
    RTStatus s = RTStatus::FromStream(r);
    EXPECT_EQ(s.code, 101003);
    EXPECT_EQ(std::string(s.text), std::string(255, 'w'));
  });
  readRecord(wireStatus(101011, "Invalid password for this Network Controller"), [](pStreamR& r) {
    // Read fills an existing status, so nothing of the old code or text may remain.
    RTStatus s{1, "old"};
    s.Read(r);
    EXPECT_EQ(s.code, 101011);
    EXPECT_STREQ(s.text, "Invalid password for this Network Controller");
  });
}

TEST(RTStatus, TruncatedWireFormLeavesAnEmptyText) {
  // The text announces 9 bytes; the record ends after 5 of them.
  std::vector<uint8_t> bytes = wireStatus(101002, "link down");
  // Dropping four bytes removes "down" and leaves "link ".
  bytes.pop_back();
  bytes.pop_back();
  bytes.pop_back();
  bytes.pop_back();
  // Byte 8 is the low byte of the body length: 4 + 4 + 5 = 13 instead of 17. The record is thus
  // consistent in itself, and only the text length inside it, still 9, reaches past the end.
  bytes[8] = 13;
  readRecord(bytes, [](pStreamR& r) {
    RTStatus s = RTStatus::FromStream(r);
    // The code stands before the text and is still read; the five bytes present are not kept as a
    // partial text.
    EXPECT_EQ(s.code, 101002);
    EXPECT_STREQ(s.text, "");
  });
}

TEST(PointPath, SetIndexedWritesTheNumberAsText) {
  PointPath p;
  p.SetIndexed("Ctrl", "comm1", 17, "AI1");
  EXPECT_STREQ(p.controller, "Ctrl");
  EXPECT_STREQ(p.comm, "comm1");
  EXPECT_STREQ(p.device, "17");
  EXPECT_STREQ(p.point, "AI1");
  const std::string longName(60, 'c');
  // Names of 60 characters are cut to 47.
  p.Set(longName.c_str(), "c", "d", longName.c_str());
  EXPECT_EQ(std::string(p.controller), std::string(47, 'c'));
  EXPECT_EQ(std::string(p.point), std::string(47, 'c'));
  EXPECT_STREQ(p.device, "d");
}

TEST(RTStatus, MissingValueMarker) {
  uint32_t bits = 0;
  // Comparing the bits pins the exact pattern of the marker, which is about -1e37.
  std::memcpy(&bits, &kMissingValue, 4);
  EXPECT_EQ(bits, 0xFCF0BDC2u);
  // The check is a threshold, not equality with the marker: -1e36 and anything tested below it
  // count as missing, -9.9e35 just above it is a value.
  EXPECT_TRUE(isMissingValue(-1e36f));
  EXPECT_TRUE(isMissingValue(-5e36f));
  EXPECT_FALSE(isMissingValue(-9.9e35f));
}
