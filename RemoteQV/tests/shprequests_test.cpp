// Request records of the SHP commands against bytes written by hand from
// the command table.
#include "RemoteNetworkControllerIntf/shprequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "qvtoolslib/namelist.h"
#include "wirebytes.h"

namespace {

// The names and the address must agree with cordWire below, since the expected body of each cord
// request is built from that.
DefCord requestCord() {
  DefCord c;
  c.level = 3;
  std::strcpy(c.controllerName, "NC1");
  std::strcpy(c.commName, "RS485");
  c.deviceAddress = 7;
  return c;
}

Wire cordWire() { return Wire().cord("NC1", "RS485", 7); }

// Just the id is handed to beginShpRequest, so the version found in the bytes is the one chosen
// from the id. That is what lets the tables below check versions as well as bodies.
std::vector<uint8_t> written(int32_t id, const std::function<void(pStreamW&)>& body) {
  std::unique_ptr<bStreamPlus> s(newbStreamPlusMem());
  {
    // The writer lives in its own block, so the record is finished with before the stream is
    // copied. Reading the stream while the writer still exists could miss what its destructor
    // does.
    pStreamWriter w;
    beginShpRequest(w, s.get(), id);
    body(w);
  }
  return std::vector<uint8_t>(s->Data(), s->Data() + s->StreamSize());
}

// The name serves only to label a failure. The body leaves out the record head, which the test
// adds from the id and version.
struct RequestCase {
  const char* name;
  int32_t id;
  int32_t version;
  std::function<void(pStreamW&)> write;
  Wire body;
};

// The 31st of December 2099 is a Thursday, hence day 4 counted from Sunday as 0. The 500
// milliseconds tell the two users apart: DevWriteRTC stops at the second, qvssidResetTime sends
// them as an eighth word.
SYSTEMTIME clock2099() {
  SYSTEMTIME t;
  t.wYear = 2099;
  t.wMonth = 12;
  t.wDayOfWeek = 4;
  t.wDay = 31;
  t.wHour = 23;
  t.wMinute = 59;
  t.wSecond = 58;
  t.wMilliseconds = 500;
  return t;
}

std::vector<RequestCase> cases() {
  // The lambdas are returned and run after this function has ended, so they capture by value.
  // Capturing these locals by reference would leave them dangling; the two byte arrays are copied
  // whole by the capture.
  const DefCord c = requestCord();
  // The two stamps share no byte at the same place, so swapping them in any of the requests that
  // send both shows up in the comparison.
  const uint64_t e = 0x1122334455667788ull;
  const uint64_t n = 0x99AABBCCDDEEFF00ull;
  const std::vector<int32_t> idx = {1, 5};
  // There is one value more than there are indices, which makes the count visible in DevSetBulkV:
  // a count of 2 sends 1.5 and -2, and a count of 9 is brought down to the 3 values that exist, in
  // the count word too.
  const std::vector<float> vals = {1.5f, -2.0f, 9.0f};
  const uint8_t pdu[] = {0x03, 0x00, 0x10, 0x00, 0x02};
  const uint8_t image[] = {0xAA, 0xBB, 0xCC};
  return {
      {"GetDef", 11103, 112, [](pStreamW& w) { writeGetDef(w, 2); }, Wire().u32(2)},
      {"Reset", 11104, 112, [](pStreamW&) {}, Wire()},
      {"DevSetV", 11105, 112, [c](pStreamW& w) { writeDevSetV(w, c, 21.5f); }, cordWire().f32(21.5f)},
      {"DevChangeAddress", 11106, 112, [c](pStreamW& w) { writeCordIntRequest(w, c, 12); }, cordWire().i32(12)},
      {"DevGetV", 11107, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"CommScanIdent", 11110, 112, [c](pStreamW& w) { writeCordIntRequest(w, c, 3); }, cordWire().i32(3)},
      {"DevGetNpoints", 11113, 112, [c, e, n](pStreamW& w) { writeDevGetNpoints(w, c, 4, e, n); },
       cordWire().i32(4).u64(e).u64(n)},
      {"StartRecord", 11117, 113, [e, n](pStreamW& w) { writeStampsRequest(w, e, n); }, Wire().u64(e).u64(n)},
      {"StopRecord", 11118, 113, [e, n](pStreamW& w) { writeStampsRequest(w, e, n); }, Wire().u64(e).u64(n)},
      {"ValidatePassword", 11119, 112, [](pStreamW& w) { writeTextRequest(w, "pw"); }, Wire().text("pw")},
      {"DevReadRTC", 11124, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"DevWriteRTC", 11125, 112, [c](pStreamW& w) { writeDevWriteRTC(w, c, clock2099()); },
       cordWire().u16(2099).u16(12).u16(4).u16(31).u16(23).u16(59).u16(58)},
      {"SetPassword", 11126, 112, [](pStreamW& w) { writeSetPassword(w, "old", "new1"); },
       Wire().text("old").text("new1")},
      {"CtrlGetStatus", 11127, 112, [](pStreamW&) {}, Wire()},
      {"GetCurrentWeather", 11128, 112, [](pStreamW& w) { writeTextRequest(w, "Oslo"); }, Wire().text("Oslo")},
      {"GetForecastWeather", 11129, 112, [](pStreamW& w) { writeGetForecastWeather(w, "Oslo", 2); },
       Wire().text("Oslo").i32(2)},
      {"SetScanMode", 11130, 113, [c, e, n](pStreamW& w) { writeSetScanMode(w, c, 2, e, n); },
       cordWire().i32(2).u64(e).u64(n)},
      {"CommSyncDef old server", 11131, 112,
       [c, image](pStreamW& w) { writeCordRecordRequest(w, c, image, sizeof image); },
       cordWire().u8(0xAA).u8(0xBB).u8(0xCC)},
      {"CommSendReset", 11133, 112, [c](pStreamW& w) { writeCordIntRequest(w, c, 9); }, cordWire().i32(9)},
      {"DevInitUpload", 11134, 112, [c, image](pStreamW& w) { writeDevInitUpload(w, c, image, sizeof image); },
       cordWire().record(3005, 100, Wire().i32(3).u8(0xAA).u8(0xBB).u8(0xCC))},
      {"CommMBTransaction", 11137, 112,
       [c, pdu](pStreamW& w) { writeCommMBTransaction(w, c, 17, pdu, sizeof pdu, true); },
       cordWire().i32(17).i32(5).u8(3).u8(0).u8(0x10).u8(0).u8(2).u8(1)},
      {"DevGetVs", 11138, 112, [c](pStreamW& w) { writeDevGetVs(w, {c, c}); },
       Wire().u32(2).raw(cordWire().b).raw(cordWire().b)},
      {"DevGetBulkV", 11139, 112, [c, idx](pStreamW& w) { writeDevGetBulkV(w, c, idx); },
       cordWire().u32(2).u32(1).u32(5)},
      {"DevGetBulkV empty", 11139, 112, [c](pStreamW& w) { writeDevGetBulkV(w, c, {}); }, cordWire().u32(0)},
      {"DevSetBulkV", 11140, 112, [c, idx, vals](pStreamW& w) { writeDevSetBulkV(w, c, idx, 2, vals); },
       cordWire().u32(2).i32(1).i32(5).u32(2).f32(1.5f).f32(-2.0f)},
      {"DevSetBulkV count above values", 11140, 112,
       [c, idx, vals](pStreamW& w) { writeDevSetBulkV(w, c, idx, 9, vals); },
       cordWire().u32(2).i32(1).i32(5).u32(3).f32(1.5f).f32(-2.0f).f32(9.0f)},
      {"DevSetBlkAutoManV", 11141, 112, [c](pStreamW& w) { writeDevSetBlkAutoManV(w, c, 1); }, cordWire().u8(1)},
      {"Ping", 11145, 112, [](pStreamW&) {}, Wire()},
      {"DevGetHistData", 11149, 112,
       [c](pStreamW& w) {
         // The list is needed only during the call and dies with the lambda. On the wire it is a
         // nested record with the number of names, 2, then a common width, 4, which fits "bcd" and
         // its terminator; "a" is padded to the same width.
         std::unique_ptr<MutableNameList> names(newMutableNameList());
         names->Add("a");
         names->Add("bcd");
         // The two times differ by one in the lowest bit. At this size a double has steps of 16,
         // so a detour through floating point would make them equal and fail the case.
         writeDevGetHistData(w, c, 0x01BF53EB256D4000ull, 0x01BF53EB256D4001ull, 60, names.get());
       },
       cordWire().u64(0x01BF53EB256D4000ull).u64(0x01BF53EB256D4001ull).i32(60).record(
           20002, 100, Wire().i32(2).i32(4).fixed("a", 4).fixed("bcd", 4))},
      {"SetRecordingRate", 11150, 113, [e, n](pStreamW& w) { writeSetRecordingRate(w, 30, e, n); },
       Wire().i32(30).u64(e).u64(n)},
      {"GetDevUploadStatus", 14101, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"GetConfigFile", 14106, 112, [](pStreamW&) {}, Wire()},
      {"DevGetStatus", 11108, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"DevRefreshNVs", 11109, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"FlashStatus", 11121, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"GetFlashLog", 11122, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"CancelFlash", 11123, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"DevSyncDef old server", 11132, 112,
       [c, image](pStreamW& w) { writeCordRecordRequest(w, c, image, sizeof image); },
       cordWire().u8(0xAA).u8(0xBB).u8(0xCC)},
      {"CommGetStatus", 11135, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"DevGetPreconfig", 11136, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"DevGetBlukAutoManV", 11142, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"DevSaveNV", 11146, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"DevClearNV", 11147, 112, [c](pStreamW& w) { writeCordRequest(w, c); }, cordWire()},
      {"StartServer", 14108, 112, [](pStreamW&) {}, Wire()},
      {"StopServer", 14109, 112, [](pStreamW&) {}, Wire()},
      {"ClearServerDef", 14110, 112, [](pStreamW&) {}, Wire()},
      {"qvssidGetIPCongif", 14113, 112, [](pStreamW&) {}, Wire()},
      {"qvssidResetTime", 14111, 112, [](pStreamW& w) { writeResetTime(w, clock2099()); },
       Wire().u16(2099).u16(12).u16(4).u16(31).u16(23).u16(59).u16(58).u16(500)},
  };
}

TEST(ShpRequests, EveryRequestBodyIsItsFieldList) {
  // A new command is covered by adding a row to the table. The whole record is compared, so a
  // wrong id, version, length or field order each fails under the row's name.
  for (const RequestCase& k : cases()) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(written(k.id, k.write), Wire().record(k.id, k.version, k.body).b);
  }
}

std::vector<uint8_t> object(size_t n) {
  std::vector<uint8_t> v(n);
  // The pattern repeats every 256 bytes, and 63900 is no multiple of that: the first byte is 1,
  // the one at 63900 is 69. A chunk taken from the wrong offset therefore does not match by
  // chance.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t n) {
  // The caller has to keep from + n within the vector, as nothing is checked here. The casts are
  // there because iterator offsets are signed.
  return std::vector<uint8_t>(v.begin() + static_cast<ptrdiff_t>(from), v.begin() + static_cast<ptrdiff_t>(from + n));
}

TEST(ShpRequests, DefinitionOfExactlyOneChunkIsOneChunkOfIndexOneAndCountOne) {
  const std::vector<uint8_t> def = object(63900);
  EXPECT_EQ(shpChunkCount(63900), 1u);
  // Chunk indices start at 1. A failing ASSERT returns from the lambda, not from the test, so the
  // comparison below still runs and fails on its own. At the exact limit no empty second chunk may
  // follow.
  const auto bytes = written(kShpSetDef, [&](pStreamW& w) { ASSERT_TRUE(writeShpChunk(w, def.data(), 63900, 1)); });
  EXPECT_EQ(bytes, Wire().record(11101, 113, Wire().u32(63900).u32(63900).u32(1).u32(1).raw(def)).b);
}

TEST(ShpRequests, ChunksCarry63900BytesExceptTheLast) {
  const std::vector<uint8_t> def = object(63901);
  ASSERT_EQ(shpChunkCount(63901), 2u);
  const auto first = written(kShpSyncDef, [&](pStreamW& w) { writeShpChunk(w, def.data(), 63901, 1); });
  const auto last = written(kShpSyncDef, [&](pStreamW& w) { writeShpChunk(w, def.data(), 63901, 2); });
  // The four words before the bytes are the total size, this chunk's length, its index and the
  // chunk count. The second chunk starts at 63900 and holds the one byte left over.
  EXPECT_EQ(first, Wire().record(11102, 113, Wire().u32(63901).u32(63900).u32(1).u32(2).raw(slice(def, 0, 63900))).b);
  EXPECT_EQ(last, Wire().record(11102, 113, Wire().u32(63901).u32(1).u32(2).u32(2).raw(slice(def, 63900, 1))).b);
  // This writer was never opened on a stream. Index 3 of 2 has to be refused before anything is
  // written, and the false result is how the caller learns of it.
  pStreamWriter unopened;
  EXPECT_FALSE(writeShpChunk(unopened, def.data(), 63901, 3));
}

TEST(ShpRequests, LastFlashChunkCarriesTheCordAfterItsBytes) {
  // The size 63905 splits into 63900 and 5. The cord is passed with both chunks but appears only
  // behind the last one, and the length word stays 5, so it does not count the cord.
  const std::vector<uint8_t> image = object(63905);
  const DefCord c = requestCord();
  const auto first = written(kShpDevInitFlash, [&](pStreamW& w) { writeDevInitFlashChunk(w, image.data(), 63905, 1, c); });
  const auto last = written(kShpDevInitFlash, [&](pStreamW& w) { writeDevInitFlashChunk(w, image.data(), 63905, 2, c); });
  EXPECT_EQ(first, Wire().record(11120, 112, Wire().u32(63905).u32(63900).u32(1).u32(2).raw(slice(image, 0, 63900))).b);
  EXPECT_EQ(last, Wire().record(11120, 112,
                                Wire().u32(63905).u32(5).u32(2).u32(2).raw(slice(image, 63900, 5)).raw(cordWire().b))
                      .b);
}

TEST(ShpRequests, CommSyncChunkFollowsTheCordAndClosesWith9999) {
  const std::vector<uint8_t> def = object(10);
  const DefCord c = requestCord();
  // Unlike in the flash request, the cord comes first here and goes with the chunk. Both calls
  // write into the same open record, so their order is the order on the wire.
  const auto chunk = written(kShpCommSyncDef, [&](pStreamW& w) {
    writeCordRequest(w, c);
    writeShpChunk(w, def.data(), 10, 1);
  });
  // The closing request repeats the total and the true chunk count, but has length 0, no bytes,
  // and the index 9999 in place of a chunk number.
  const auto closing = written(kShpCommSyncDef, [&](pStreamW& w) { writeCommSyncClosing(w, c, 10, 1); });
  EXPECT_EQ(chunk, Wire().record(11131, 112, cordWire().u32(10).u32(10).u32(1).u32(1).raw(def)).b);
  EXPECT_EQ(closing, Wire().record(11131, 112, cordWire().u32(10).u32(0).u32(9999).u32(1)).b);
}

TEST(ShpRequests, FirmwareChunksCarryTheLoadAddressAndCloseWith999) {
  const std::vector<uint8_t> fw = object(64000);
  // The load address is a fifth word between the chunk count and the bytes. The second chunk
  // carries 64000 - 63900 = 100 bytes.
  const auto second = written(kShpSetS19, [&](pStreamW& w) { writeShpS19Chunk(w, fw.data(), 64000, 2, 0x8000); });
  const auto closing = written(kShpSetS19, [&](pStreamW& w) { writeS19Closing(w, 64000, 2, 0x8000); });
  EXPECT_EQ(second,
            Wire().record(14115, 100, Wire().u32(64000).u32(100).u32(2).u32(2).u32(0x8000).raw(slice(fw, 63900, 100))).b);
  // The end mark is 999 here, not the 9999 of the CommSync request, and the closing record still
  // repeats the load address.
  EXPECT_EQ(closing, Wire().record(14115, 100, Wire().u32(64000).u32(0).u32(999).u32(2).u32(0x8000)).b);
}

}  // namespace
