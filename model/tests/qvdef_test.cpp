/*
 * Checks a model definition through a small concrete subclass: its name and kind, the record it
 * writes and the reading of older records. The record tests share one path: a callback writes into
 * a byte buffer and a stream constructor reads it back, so a layout change shows at a checked
 * offset or in the values read.
 */
#include "model/qvdef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/tests/record_helpers.h"

namespace {

class TestNode : public QVDef {
 public:
  using QVDef::QVDef;
  int32_t cordLevel() override { return 2; }
  void getCord(DefCord& cord) override {
    cord = DefCord::forController("C");
    copyName(cord);
    cord.level = cordLevel();
  }

 private:
  // Relies on the last byte of commName being zero already: strncpy adds no terminator when the
  // name has kNameSize - 1 characters or more.
  void copyName(DefCord& cord) { std::strncpy(cord.commName, getName(), DefCord::kNameSize - 1); }
};

TEST(QVDef, NameAndKind) {
  TestNode n(1);
  EXPECT_EQ(n.getKind(), 1);
  EXPECT_STREQ(n.getName(), "");
  n.setName("InternalComm");
  EXPECT_STREQ(n.getName(), "InternalComm");
  n.setName(std::string(300, 'n').c_str());
  EXPECT_EQ(std::string(n.getName()), std::string(255, 'n'));
  n.setName(nullptr);
  EXPECT_STREQ(n.getName(), "");
  n.setName("comm1");
  DefCord c;
  n.getCord(c);
  EXPECT_STREQ(c.toTextAtLevel(), "C.comm1");
}

TEST(QVDef, RecordRoundTrip) {
  TestNode n(1);
  n.setName("DefaultController");
  auto bytes = recordBytes([&](pStreamW& w) { n.save(w); });
  // 3000 v101: the name as a string record {100, 100, 4 + 18}, then the kind.
  ASSERT_EQ(bytes.size(), 12u + 12u + 12u + 4u + 18u + 1u);
  // The object's record starts at 12; its 12-byte header puts the string record at 24 and the text
  // length at 36. The 18 is 17 characters plus the terminator.
  EXPECT_EQ(le32(bytes, 12), 3000);
  EXPECT_EQ(le32(bytes, 16), 101);
  EXPECT_EQ(le32(bytes, 24), 100);
  EXPECT_EQ(le32(bytes, 36), 18);
  EXPECT_EQ(bytes.back(), 1);
  readRecord(bytes, [](pStreamR& r) {
    TestNode back(r);
    EXPECT_STREQ(back.getName(), "DefaultController");
    EXPECT_EQ(back.getKind(), 1);
  });
}

TEST(QVDef, ReadsVersion100RawName) {
  std::vector<uint8_t> body(256, 0);
  std::memcpy(body.data(), "OldComm", 7);
  body.push_back(1);
  // Has no zero byte in its 256, so the reader has to end the name itself after 255 characters.
  std::vector<uint8_t> unterminated(256, 'z');
  unterminated.push_back(0);
  auto bytes = recordBytes([&](pStreamW& w) {
    putRawChild(w, 3000, 100, body);
    putRawChild(w, 3000, 99, unterminated);
  });
  readRecord(bytes, [](pStreamR& r) {
    TestNode a(r);
    EXPECT_STREQ(a.getName(), "OldComm");
    EXPECT_EQ(a.getKind(), 1);
    TestNode b(r);
    EXPECT_EQ(std::string(b.getName()), std::string(255, 'z'));
    EXPECT_EQ(b.getKind(), 0);
    TestNode missing(r);  // past the end: empty name, kind 0
    EXPECT_STREQ(missing.getName(), "");
  });
}

}  // namespace
