// The connection-settings record 17101: exact bytes, older versions and
// other tags.
#include <gtest/gtest.h>

#include <memory>

#include "RemoteQV/remotesettings.h"
#include "qvtoolslib/bstream.h"
#include "wirebytes.h"

namespace {

// Checks how RemoteControllerSettings is written to and read from its record by comparing exact
// bytes. body100() builds the six fields that versions 100 and 101 share, and the tests append the
// two options that version 101 adds. saved() returns the bare record without its wrapper, in the
// form load() accepts, so the output of one can be checked through the other.
Wire body100() { return Wire().text("nc.example").i32(8150).i32(1).text("plant").i32(3000).text("Linkar"); }

std::vector<uint8_t> saved(const RemoteControllerSettings& s) {
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    // The wrapper record only gives save() a parent to write into. The inner block ends the writer
    // before the bytes are taken.
    pStreamWriter top(stream.get(), 1, 1);
    s.save(top);
  }
  // The child record follows the top record's 12-byte header.
  return std::vector<uint8_t>(stream->Data() + 12, stream->Data() + stream->StreamSize());
}

bool load(const std::vector<uint8_t>& bytes, RemoteControllerSettings& s) {
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR r(&blob);
  return s.load(r);
}

TEST(RemoteControllerSettings, WritesVersion101FieldByField) {
  RemoteControllerSettings s;
  std::snprintf(s.host, sizeof s.host, "nc.example");
  s.port = 8150;
  s.cloudFlag = 1;
  std::snprintf(s.cloudName, sizeof s.cloudName, "plant");
  s.timeOutMs = 3000;
  std::snprintf(s.serverName, sizeof s.serverName, "Linkar");
  s.option1 = 7;
  s.option2 = -2;
  const std::vector<uint8_t> expected = Wire().record(17101, 101, body100().i32(7).i32(-2)).b;
  EXPECT_EQ(saved(s), expected);
  RemoteControllerSettings back;
  ASSERT_TRUE(load(expected, back));
  // Saving the loaded copy again covers all eight fields with one comparison.
  EXPECT_EQ(saved(back), expected);
}

TEST(RemoteControllerSettings, AnOlderVersionSetsTheLastTwoFieldsToZero) {
  RemoteControllerSettings s;
  // Values other than zero show that load clears the options itself and does not just leave them
  // alone.
  s.option1 = 5;
  s.option2 = 6;
  // Extra bytes after the version-100 fields are not read as the options.
  ASSERT_TRUE(load(Wire().record(17101, 100, body100().i32(9).i32(9)).b, s));
  EXPECT_STREQ(s.host, "nc.example");
  EXPECT_EQ(s.port, 8150);
  EXPECT_STREQ(s.serverName, "Linkar");
  EXPECT_EQ(s.option1, 0);
  EXPECT_EQ(s.option2, 0);
}

TEST(RemoteControllerSettings, AnotherTagIsRefusedAndChangesNothing) {
  RemoteControllerSettings s;
  s.port = 42;
  // The body is complete and the version current, so the tag alone causes the refusal. Empty input
  // is refused as well.
  EXPECT_FALSE(load(Wire().record(17102, 101, body100().i32(1).i32(2)).b, s));
  EXPECT_FALSE(load({}, s));
  EXPECT_EQ(s.port, 42);
  EXPECT_STREQ(s.host, "");
}

TEST(RemoteControllerSettings, TextsKeep256CharactersAndEveryTruncationReads) {
  const std::string longText(300, 'h');
  const std::vector<uint8_t> bytes = Wire().record(17101, 101, Wire().text(longText).i32(1).i32(0).text("c").i32(2)
                                                                   .text("s").i32(3).i32(4)).b;
  RemoteControllerSettings s;
  ASSERT_TRUE(load(bytes, s));
  EXPECT_EQ(std::string(s.host), std::string(256, 'h'));
  // The 44 characters beyond 256 must be skipped in the input. If they were left unread, the
  // numbers after them would be read from the wrong place and this would not be 4.
  EXPECT_EQ(s.option2, 4);
  // The cut runs from no bytes to one short of the whole record. The result is ignored, since only
  // reading past the end matters here.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    RemoteControllerSettings t;
    load(cut, t);  // no fault at any length
  }
}

}  // namespace
