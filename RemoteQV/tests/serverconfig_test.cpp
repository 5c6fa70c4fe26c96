// The server's configuration and address records: exact bytes, the
// version rules, the secret entry's container, bounded counts and texts,
// and the time source host of the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "RemoteQV/serverconfig.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/scrambled.h"
#include "testing/tempfolder.h"
#include "wirebytes.h"

namespace {

// Checks the exact bytes and the reading rules of ServerConfig and ServerAddressConfig. The entry
// helpers build child records by hand, while saved() and loaded() run the classes' own code, so
// the tests can compare the two and also feed in input such as old versions, false counts and
// texts without an end. In a ServerConfig, entry 0 is the secret one, written as a scrambled
// container, and entry 3 holds the time source host.
Wire entry(uint8_t flag, const std::string& text) {
  return Wire().record(3008, 100, Wire().u8(flag).fixed(text, 256));
}

// The count is taken from the container, so it is true here; a test that needs a false one builds
// the record itself.
Wire secretEntry(uint8_t flag, const std::vector<uint8_t>& container) {
  return Wire().record(3009, 100, Wire().u8(flag).u32(static_cast<uint32_t>(container.size())).raw(container));
}

// The text is put into 256 zero bytes before encoding, so it must not be longer than that, and a
// shorter one is followed by zeros. Encode returns a new array and its length; the array is freed
// once its bytes are copied.
std::vector<uint8_t> scrambled(const std::string& text) {
  std::vector<uint8_t> plain(256, 0);
  std::memcpy(plain.data(), text.data(), text.size());
  int32_t n = 0;
  std::unique_ptr<uint8_t[]> box(ScrambledContainer::Encode(plain.data(), 256, &n));
  return {box.get(), box.get() + n};
}

template <typename T>
std::vector<uint8_t> saved(const T& record) {
  std::unique_ptr<bStreamPlus> out(newbStreamPlusMem());
  {
    pStreamWriter top(out.get(), 1, 1);
    record.save(top);
  }
  // Skips the wrapper record's header, which is tag, version and length with four bytes each.
  return {out->Data() + 12, out->Data() + out->StreamSize()};
}

template <typename T>
bool loaded(const Wire& record, T& into) {
  std::unique_ptr<bStreamPlus> in(newbStreamPlus(record.b.data(), static_cast<int32_t>(record.b.size())));
  pStreamR r(in.get());
  return into.load(r);
}

TEST(ServerConfig, DefaultsHoldOnlyTheTimeSourceInEntryThree) {
  ServerConfig c("time.plant.lan");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(c.Flag(i));
    EXPECT_STREQ(c.Text(i), "");
  }
  EXPECT_TRUE(c.Flag(3));
  EXPECT_STREQ(c.Text(3), "time.plant.lan");
  EXPECT_EQ(c.finalValue, 0u);
}

TEST(ServerConfig, TheTimeSourceComesFromTheKeyStoreElseLocalhost) {
  TempFolder folder;
  folder.write("keystore.ini",
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\NCServer]\nTimeServer=sz:ntp.site.example\n");
  {
    // The default constructor looks up the host, so the variable has to be set before the object
    // is made. The block ends this setting before the next one begins.
    ScopedEnv env("QV_KEYSTORE", (folder / "keystore.ini").c_str());
    EXPECT_STREQ(ServerConfig().Text(3), "ntp.site.example");
  }
  folder.write("empty.ini", "");
  ScopedEnv env("QV_KEYSTORE", (folder / "empty.ini").c_str());
  EXPECT_STREQ(ServerConfig().Text(3), "localhost");
}

TEST(ServerConfig, IsWrittenFieldByField) {
  ServerConfig c("clock");
  // SetText also raises the entry's flag, which is why entry 1 is expected with flag 1 and the
  // untouched entry 2 with 0.
  c.SetText(1, "one");
  c.optionByte = 7;
  c.optionValue = 2.5f;
  c.finalValue = 0x01020304;
  const std::vector<uint8_t> bytes = saved(c);
  // The secret entry's container is random; the rest is fixed.
  ASSERT_GT(bytes.size(), 12u + 12u + 5u);
  // The length field counts what follows the 12-byte header, not the header itself.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), Wire().i32(3006).i32(104).i32(
                                                                          static_cast<int32_t>(bytes.size() - 12)).b);
  // Where the entries after the secret one begin: both headers, the flag, the count and 512
  // container bytes, 541 in all.
  const size_t secret = 12 + 12 + 1 + 4 + 512;
  Wire tail = Wire().raw(entry(1, "one").b).raw(entry(0, "").b).raw(entry(1, "clock").b);
  tail.record(3019, 100, Wire().u8(7).f32(2.5f)).u32(0x01020304);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(secret), bytes.end()), tail.b);
  // The fixed 17 bytes before the random container. The record length 517 is the flag, the count
  // and the 512 bytes.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 29),
            Wire().i32(3009).i32(100).i32(517).u8(0).u32(512).b);
}

TEST(ServerConfig, RoundTripsWithTheSecretEntry) {
  ServerConfig c("clock");
  c.SetText(0, "s3cr3t-pass");
  // An entry has 256 bytes including the closing zero, so 255 of the 300 characters come back.
  c.SetText(2, std::string(300, 'x').c_str());
  c.optionByte = 1;
  c.optionValue = -4.0f;
  c.finalValue = 99;
  const std::vector<uint8_t> bytes = saved(c);
  const std::string wire(bytes.begin(), bytes.end());
  // The secret must not appear in readable form anywhere in the saved bytes.
  EXPECT_EQ(wire.find("s3cr3t-pass"), std::string::npos);
  ServerConfig back("other");
  ASSERT_TRUE(loaded(Wire().raw(bytes), back));
  EXPECT_STREQ(back.Text(0), "s3cr3t-pass");
  EXPECT_EQ(std::string(back.Text(2)), std::string(255, 'x'));
  EXPECT_STREQ(back.Text(3), "clock");
  EXPECT_FALSE(back.Flag(1));
  EXPECT_EQ(back.optionByte, 1);
  EXPECT_EQ(back.optionValue, -4.0f);
  EXPECT_EQ(back.finalValue, 99u);
}

TEST(ServerConfig, VersionRules) {
  const Wire entries = Wire().raw(secretEntry(1, scrambled("pw")).b).raw(entry(0, "").b).raw(entry(1, "two").b)
                           .raw(entry(1, "ntp.read").b);
  const Wire more = Wire().record(3019, 100, Wire().u8(5).f32(1.5f)).u32(77);
  struct Case {
    int32_t version;
    bool entriesRead;
    bool restRead;
  };
  // Below 103 the body is passed over and the defaults stay; 103 brings the four entries; from 104
  // on the option record and the final value are read too. Loading succeeds in every case.
  for (const Case k : {Case{100, false, false}, Case{102, false, false}, Case{103, true, false},
                       Case{104, true, true}, Case{105, true, true}}) {
    ServerConfig c("default.host");
    // Starting at 12 keeps three outcomes apart: 12 if nothing was read, 0 if version 103 cleared
    // it, 77 if it came from the record.
    c.finalValue = 12;
    ASSERT_TRUE(loaded(Wire().record(3006, k.version, Wire(entries).raw(more.b)), c));
    EXPECT_STREQ(c.Text(3), k.entriesRead ? "ntp.read" : "default.host") << k.version;
    EXPECT_STREQ(c.Text(0), k.entriesRead ? "pw" : "") << k.version;
    EXPECT_STREQ(c.Text(2), k.entriesRead ? "two" : "") << k.version;
    EXPECT_EQ(c.finalValue, k.restRead ? 77u : (k.entriesRead ? 0u : 12u)) << k.version;
    EXPECT_EQ(c.optionByte, k.restRead ? 5 : 0) << k.version;
  }
}

TEST(ServerConfig, ASecretEntryThatDoesNotDecodeReadsEmpty) {
  std::vector<uint8_t> broken = scrambled("pw");
  broken[0] ^= 0x55;  // signature
  std::vector<uint8_t> cut = scrambled("pw");
  struct Case {
    const char* name;
    Wire secret;
  };
  // The count claims far more than the record holds, so it has to be checked against the bytes
  // left before it is used.
  Wire overCount = Wire().record(3009, 100, Wire().u8(1).u32(0x7FFFFFF0).raw(cut));
  for (const Case& k : {Case{"bad signature", secretEntry(1, broken)}, Case{"count past the record", overCount},
                        Case{"no bytes", secretEntry(1, {})}}) {
    ServerConfig c("h");
    Wire body = Wire(k.secret).raw(entry(0, "").b).raw(entry(0, "").b).raw(entry(1, "x").b);
    ASSERT_TRUE(loaded(Wire().record(3006, 103, body), c)) << k.name;
    EXPECT_STREQ(c.Text(0), "") << k.name;
    // Each entry is a record with its own length, so a secret that cannot be decoded does not
    // shift the entries after it.
    EXPECT_STREQ(c.Text(3), "x") << k.name;
  }
}

TEST(ServerConfig, AnEntryTextWithoutItsNulIsTerminated) {
  ServerConfig c("h");
  Wire full = Wire().record(3008, 100, Wire().u8(1).fill(256, 'A'));
  // Entry 0 arrives here as a plain 3008 record instead of 3009 and is still read. In all entries
  // the last of the 256 letters gives way to the closing zero.
  ASSERT_TRUE(loaded(Wire().record(3006, 103, Wire(full).raw(full.b).raw(full.b).raw(full.b)), c));
  EXPECT_EQ(std::string(c.Text(0)), std::string(255, 'A'));
  EXPECT_EQ(std::string(c.Text(3)), std::string(255, 'A'));
}

TEST(ServerAddressConfig, DefaultsAndExactBytesAndRoundTrip) {
  ServerAddressConfig d;
  EXPECT_EQ(d.value, -1);
  EXPECT_STREQ(d.text[0], "");
  ServerAddressConfig a;
  std::strcpy(a.text[0], "192.168.1.20");
  std::strcpy(a.text[1], "255.255.255.0");
  std::strcpy(a.text[3], "gw");
  a.value = 8150;
  // Four texts in order, then the value. Text 2 was not set and is still written, as an empty
  // text, so the positions stay fixed.
  const Wire expected =
      Wire().record(3018, 100, Wire().text("192.168.1.20").text("255.255.255.0").text("").text("gw").i32(8150));
  EXPECT_EQ(saved(a), expected.b);
  ServerAddressConfig back;
  ASSERT_TRUE(loaded(expected, back));
  EXPECT_STREQ(back.text[1], "255.255.255.0");
  EXPECT_STREQ(back.text[3], "gw");
  EXPECT_EQ(back.value, 8150);
}

TEST(ServerAddressConfig, TextsAreCutAt32AndCountsBounded) {
  ServerAddressConfig back;
  const std::string longer(40, 'n');
  ASSERT_TRUE(loaded(Wire().record(3018, 100, Wire().text(longer).text("b").text("c").text("d").i32(3)), back));
  EXPECT_EQ(std::string(back.text[0]), std::string(32, 'n'));
  // Reading "b" here shows that the 8 characters cut from the first text were skipped in the
  // input.
  EXPECT_STREQ(back.text[1], "b");
  EXPECT_EQ(back.value, 3);
  ServerAddressConfig huge;
  // The first text claims 0x7FFFFFFF bytes where 8 follow. Loading still reports success, but the
  // text stays empty and the value keeps its default of -1.
  ASSERT_TRUE(loaded(Wire().record(3018, 100, Wire().i32(0x7FFFFFFF).fill(8, 'z')), huge));
  EXPECT_STREQ(huge.text[0], "");
  EXPECT_EQ(huge.value, -1);
}

}  // namespace
