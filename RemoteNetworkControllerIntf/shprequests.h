// Request bodies of the SHP commands, field by field after the request
// record's header (tag = command id, version = shpRequestVersion). Texts
// are i32 length counting the NUL, then the bytes and the NUL; a cord is
// its child record 3004; 8-byte values go low word first.
#pragma once

#include <cstdint>
#include <vector>

#include "model/defcord.h"
#include "platform/systime.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

class NameList;

// Empties the stream and opens the request record of a command on it.
void beginShpRequest(pStreamWriter& writer, bStreamPlus* stream, int32_t commandId);

// Chunked transfers: every chunk but the last carries 63,900 bytes.
constexpr uint32_t kShpChunkSize = 63900;
// The closing message's marker of CommSyncDef, and that of firmware images.
constexpr uint32_t kShpCommSyncClosing = 9999;
constexpr uint32_t kShpS19Closing = 999;

// ceil(total / 63,900); 1 for an empty object.
uint32_t shpChunkCount(uint32_t total);
// Chunk index (from 1) of an object: u32 total, u32 chunk length, u32 index,
// u32 count, the chunk bytes. False (nothing written) for an index out of
// range.
bool writeShpChunk(pStreamW& w, const uint8_t* object, uint32_t total, uint32_t index);
// The same with the load address after the count (firmware images).
bool writeShpS19Chunk(pStreamW& w, const uint8_t* object, uint32_t total, uint32_t index, uint32_t loadAddress);
// DevInitFlash: a chunk of the firmware image; the last one carries the
// cord after its bytes.
bool writeDevInitFlashChunk(pStreamW& w, const uint8_t* image, uint32_t total, uint32_t index, const DefCord& cord);
// cord, u32 total, u32 0, u32 9999, u32 count.
void writeCommSyncClosing(pStreamW& w, const DefCord& cord, uint32_t total, uint32_t count);
// u32 total, u32 0, u32 999, u32 count, u32 load address.
void writeS19Closing(pStreamW& w, uint32_t total, uint32_t count, uint32_t loadAddress);

// DevGetV, DevGetStatus, DevRefreshNVs, FlashStatus, GetFlashLog,
// CancelFlash, DevReadRTC, CommGetStatus, DevGetPreconfig,
// DevGetBlukAutoManV, DevSaveNV, DevClearNV, GetDevUploadStatus.
void writeCordRequest(pStreamW& w, const DefCord& cord);
// DevChangeAddress, CommScanIdent, CommSendReset: cord, i32.
void writeCordIntRequest(pStreamW& w, const DefCord& cord, int32_t value);
void writeDevSetV(pStreamW& w, const DefCord& cord, float value);
void writeDevSetBlkAutoManV(pStreamW& w, const DefCord& cord, uint8_t mode);
void writeGetDef(pStreamW& w, uint32_t chunkIndex);
// StartRecord, StopRecord.
void writeStampsRequest(pStreamW& w, uint64_t expectedStamp, uint64_t newStamp);
// ValidatePassword, GetCurrentWeather.
void writeTextRequest(pStreamW& w, const char* text);
void writeSetPassword(pStreamW& w, const char* oldText, const char* newText);
void writeGetForecastWeather(pStreamW& w, const char* location, int32_t day);
void writeSetScanMode(pStreamW& w, const DefCord& cord, int32_t mode, uint64_t expectedStamp, uint64_t newStamp);
void writeSetRecordingRate(pStreamW& w, int32_t intervalSeconds, uint64_t expectedStamp, uint64_t newStamp);
void writeDevGetNpoints(pStreamW& w, const DefCord& cord, int32_t kind, uint64_t first, uint64_t second);
// cord, then the first seven 16-bit fields of the clock.
void writeDevWriteRTC(pStreamW& w, const DefCord& cord, const SYSTEMTIME& clock);
// cord, program image record 3005 version 100 {i32 size, bytes}.
void writeDevInitUpload(pStreamW& w, const DefCord& cord, const uint8_t* image, int32_t size);
void writeCommMBTransaction(pStreamW& w, const DefCord& cord, int32_t address, const uint8_t* pdu, int32_t length,
                            bool retry);
void writeDevGetVs(pStreamW& w, const std::vector<DefCord>& cords);
void writeDevGetBulkV(pStreamW& w, const DefCord& cord, const std::vector<int32_t>& indexes);
// cord, u32 n, n i32 indexes, u32 m, the first m values.
void writeDevSetBulkV(pStreamW& w, const DefCord& cord, const std::vector<int32_t>& indexes, int32_t valueCount,
                      const std::vector<float>& values);
void writeDevGetHistData(pStreamW& w, const DefCord& cord, uint64_t from, uint64_t to, int32_t stepSeconds,
                         const NameList* points);
// Definition transfer to an old server (version 100 or below): cord, then
// the definition's own record bytes.
void writeCordRecordRequest(pStreamW& w, const DefCord& cord, const uint8_t* record, int32_t size);
// qvssidResetTime: eight u16 of the UTC time.
void writeResetTime(pStreamW& w, const SYSTEMTIME& utc);
