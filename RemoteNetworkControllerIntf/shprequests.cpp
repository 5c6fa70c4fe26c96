/*
 * Writes the bodies of SHP requests. beginShpRequest opens a record with the command's id and
 * version, and a write function then fills it. Large objects are split into chunks numbered from 1
 * to shpChunkCount, each carrying the totals beside its bytes, and two functions write closing
 * entries that have a marker in place of the chunk number. The order of the Put calls is the wire
 * format, so moving one changes what the receiver reads.
 */
#include "RemoteNetworkControllerIntf/shprequests.h"

#include <algorithm>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "qvtoolslib/namelist.h"

namespace {

constexpr int32_t kProgramImageTag = 3005;
constexpr int32_t kProgramImageVersion = 100;

void putClockFields(pStreamW& w, const SYSTEMTIME& t, int fields) {
  // The caller picks a prefix of this list: 7 leaves out the milliseconds for writeDevWriteRTC, 8
  // includes them for writeResetTime. More than 8 would read past the array.
  const uint16_t all[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  for (int i = 0; i < fields; ++i) w.PutUShort(all[i]);
}

// The chunk's length, or 0 when the index is outside 1..count.
uint32_t chunkLength(uint32_t total, uint32_t index) {
  const uint32_t count = shpChunkCount(total);
  if (index < 1 || index > count) return 0;
  const uint32_t offset = (index - 1) * kShpChunkSize;
  // Every chunk is full but possibly the last: for a total of two and a half chunks, index 3
  // starts at 2 * kShpChunkSize and gets the remaining half.
  return std::min(kShpChunkSize, total - offset);
}

}  // namespace

void beginShpRequest(pStreamWriter& writer, bStreamPlus* stream, int32_t commandId) {
  // Emptied before Begin, so that bytes of an earlier request do not stand ahead of the new
  // record.
  stream->Reset();
  writer.Begin(stream, commandId, shpRequestVersion(commandId));
}

// Rounds up, so one byte more than kShpChunkSize makes 2 chunks. An empty object still counts as
// one, which gives the sender a chunk to send.
uint32_t shpChunkCount(uint32_t total) { return total == 0 ? 1 : (total + kShpChunkSize - 1) / kShpChunkSize; }

bool writeShpChunk(pStreamW& w, const uint8_t* object, uint32_t total, uint32_t index) {
  const uint32_t length = chunkLength(total, index);
  // chunkLength returns 0 both for a bad index and for an empty object, and total tells them
  // apart; the empty object is accepted only as chunk 1.
  if (length == 0 && total != 0) return false;
  if (total == 0 && index != 1) return false;
  w.PutUInt(total);
  w.PutUInt(length);
  w.PutUInt(index);
  w.PutUInt(shpChunkCount(total));
  if (length > 0) w.Write(object + static_cast<size_t>(index - 1) * kShpChunkSize, static_cast<int32_t>(length));
  return true;
}

bool writeShpS19Chunk(pStreamW& w, const uint8_t* object, uint32_t total, uint32_t index, uint32_t loadAddress) {
  const uint32_t length = chunkLength(total, index);
  // Unlike in writeShpChunk, an empty object is refused here, since a total of 0 gives length 0
  // for every index.
  if (length == 0) return false;
  w.PutUInt(total);
  w.PutUInt(length);
  w.PutUInt(index);
  w.PutUInt(shpChunkCount(total));
  w.PutUInt(loadAddress);
  w.Write(object + static_cast<size_t>(index - 1) * kShpChunkSize, static_cast<int32_t>(length));
  return true;
}

bool writeDevInitFlashChunk(pStreamW& w, const uint8_t* image, uint32_t total, uint32_t index, const DefCord& cord) {
  if (!writeShpChunk(w, image, total, index)) return false;
  // Only the last chunk carries the cord: with three chunks it follows the data of chunk 3, and an
  // empty image has it in its single chunk.
  if (index == shpChunkCount(total)) cord.save(w);
  return true;
}

void writeCommSyncClosing(pStreamW& w, const DefCord& cord, uint32_t total, uint32_t count) {
  cord.save(w);
  w.PutUInt(total);
  // Zero length and the marker in the index slot keep the four-word layout of writeShpChunk, here
  // placed after the cord.
  w.PutUInt(0);
  w.PutUInt(kShpCommSyncClosing);
  w.PutUInt(count);
}

void writeS19Closing(pStreamW& w, uint32_t total, uint32_t count, uint32_t loadAddress) {
  w.PutUInt(total);
  w.PutUInt(0);
  // The same five words as in writeShpS19Chunk, with the marker as index and no data behind them.
  w.PutUInt(kShpS19Closing);
  w.PutUInt(count);
  w.PutUInt(loadAddress);
}

void writeCordRequest(pStreamW& w, const DefCord& cord) { cord.save(w); }

void writeCordIntRequest(pStreamW& w, const DefCord& cord, int32_t value) {
  cord.save(w);
  w.PutInt(value);
}

void writeDevSetV(pStreamW& w, const DefCord& cord, float value) {
  cord.save(w);
  w.PutFloat(value);
}

void writeDevSetBlkAutoManV(pStreamW& w, const DefCord& cord, uint8_t mode) {
  cord.save(w);
  w.PutByte(mode);
}

void writeGetDef(pStreamW& w, uint32_t chunkIndex) { w.PutUInt(chunkIndex); }

void writeStampsRequest(pStreamW& w, uint64_t expectedStamp, uint64_t newStamp) {
  w.PutUInt64(expectedStamp);
  w.PutUInt64(newStamp);
}

void writeTextRequest(pStreamW& w, const char* text) { w.PutString(text); }

void writeSetPassword(pStreamW& w, const char* oldText, const char* newText) {
  w.PutString(oldText);
  w.PutString(newText);
}

void writeGetForecastWeather(pStreamW& w, const char* location, int32_t day) {
  w.PutString(location);
  w.PutInt(day);
}

void writeSetScanMode(pStreamW& w, const DefCord& cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp) {
  cord.save(w);
  w.PutInt(mode);
  writeStampsRequest(w, expectedStamp, newStamp);
}

void writeSetRecordingRate(pStreamW& w, int32_t intervalSeconds, uint64_t expectedStamp, uint64_t newStamp) {
  w.PutInt(intervalSeconds);
  writeStampsRequest(w, expectedStamp, newStamp);
}

void writeDevGetNpoints(pStreamW& w, const DefCord& cord, int32_t kind, uint64_t first, uint64_t second) {
  cord.save(w);
  w.PutInt(kind);
  w.PutUInt64(first);
  w.PutUInt64(second);
}

void writeDevWriteRTC(pStreamW& w, const DefCord& cord, const SYSTEMTIME& clock) {
  cord.save(w);
  putClockFields(w, clock, 7);
}

void writeDevInitUpload(pStreamW& w, const DefCord& cord, const uint8_t* image, int32_t size) {
  cord.save(w);
  pStreamWChild record(w, kProgramImageTag, kProgramImageVersion);
  // A null image or a size that is not positive becomes a count of 0, so the count written matches
  // the bytes that follow.
  const int32_t n = image != nullptr && size > 0 ? size : 0;
  record.PutInt(n);
  if (n > 0) record.Write(image, n);
}

void writeCommMBTransaction(pStreamW& w, const DefCord& cord, int32_t address, const uint8_t* pdu, int32_t length,
                            bool retry) {
  // Normalised before anything is written, so a null pdu goes out as length 0 and the retry byte
  // still follows.
  const int32_t n = pdu != nullptr && length > 0 ? length : 0;
  cord.save(w);
  w.PutInt(address);
  w.PutInt(n);
  if (n > 0) w.Write(pdu, n);
  w.PutByte(retry ? 1 : 0);
}

void writeDevGetVs(pStreamW& w, const std::vector<DefCord>& cords) {
  // The caller has to remember this count, because readValuesReply needs it to size the answer.
  w.PutUInt(static_cast<uint32_t>(cords.size()));
  for (const DefCord& c : cords) c.save(w);
}

void writeDevGetBulkV(pStreamW& w, const DefCord& cord, const std::vector<int32_t>& indexes) {
  cord.save(w);
  w.PutUInt(static_cast<uint32_t>(indexes.size()));
  for (int32_t i : indexes) w.PutUInt(static_cast<uint32_t>(i));
}

void writeDevSetBulkV(pStreamW& w, const DefCord& cord, const std::vector<int32_t>& indexes, int32_t valueCount,
                      const std::vector<float>& values) {
  cord.save(w);
  w.PutUInt(static_cast<uint32_t>(indexes.size()));
  for (int32_t i : indexes) w.PutInt(i);
  // Never more values than the caller holds.
  const int32_t m = std::clamp(valueCount, 0, static_cast<int32_t>(values.size()));
  // The count is the clamped one: a valueCount of 8 with 5 values held writes 5, and a negative
  // one writes 0.
  w.PutUInt(static_cast<uint32_t>(m));
  for (int32_t i = 0; i < m; ++i) w.PutFloat(values[static_cast<size_t>(i)]);
}

void writeDevGetHistData(pStreamW& w, const DefCord& cord, uint64_t from, uint64_t to, int32_t stepSeconds,
                         const NameList* points) {
  cord.save(w);
  w.PutUInt64(from);
  w.PutUInt64(to);
  w.PutInt(stepSeconds);
  if (points != nullptr) {
    points->Save(w);
  } else {
    // An empty list is saved in place of a missing one, so the request has its list field either
    // way.
    EmptyNameList().Save(w);
  }
}

void writeCordRecordRequest(pStreamW& w, const DefCord& cord, const uint8_t* record, int32_t size) {
  cord.save(w);
  // No count precedes these bytes, so they have to stay the last field of the request.
  if (record != nullptr && size > 0) w.Write(record, size);
}

void writeResetTime(pStreamW& w, const SYSTEMTIME& utc) { putClockFields(w, utc, 8); }
