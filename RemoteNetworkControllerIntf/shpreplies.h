// Reply bodies of the SHP commands, read from the body of the reply record
// (its tag is not compared here). Every reader fills its out-arguments only
// when every field it needs is there, and bounds each count and length by
// the bytes its record holds; false otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/controllerrt.h"
#include "model/devrecords.h"
#include "platform/systime.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/weather.h"

// The nested CtrlStatus record; the reader takes any tag and versions 100
// to 103.
constexpr int32_t kCtrlStatusTag = 3007;
constexpr int32_t kCtrlStatusVersionMin = 100;
constexpr int32_t kCtrlStatusVersionMax = 103;
// Wire size of the identification record.
constexpr int32_t kIdentRecordWireSize = 59;

// One chunk of GetDef.
struct ShpChunkReply {
  uint32_t count = 0;
  uint32_t index = 0;
  uint32_t total = 0;  // packed length of the whole definition
  CountedPtr<Blob> bytes;
};

// GetDevUploadStatus: record 14101 {i32 page, i32 page count, byte error
// flag, 256-byte text, byte done flag}.
struct ShpUploadStatus {
  int32_t page = 0;
  int32_t pageCount = 0;
  uint8_t error = 0;
  char text[256] = {};
  uint8_t done = 0;
};

bool readGetDefReply(pStreamR& r, ShpChunkReply& out);
bool readFloatReply(pStreamR& r, float& out);     // DevGetV
bool readByteReply(pStreamR& r, uint8_t& out);    // DevGetStatus, CommGetStatus
bool readUIntReply(pStreamR& r, uint32_t& out);   // DevGetNpoints
// DevRefreshNVs and DevGetHistData: u32 length, that many bytes.
bool readLengthBytesReply(pStreamR& r, CountedPtr<Blob>& out);
bool readIdentReply(pStreamR& r, DeviceIdentRecord& out);
bool readFlashStatusReply(pStreamR& r, FlashState& out);
// GetFlashLog: a text, at most 255 characters kept (size >= 1).
bool readTextReply(pStreamR& r, char* buffer, int32_t size);
// DevReadRTC: the first seven 16-bit fields; milliseconds keep their value.
// A year below 100 (the two digits a controller keeps) gets 2000 added.
bool readRTCReply(pStreamR& r, SYSTEMTIME& out);
// CtrlGetStatus: the nested record; the fields its version carries.
bool readCtrlStatusReply(pStreamR& r, CtrlStatus& out);
bool readCurrentWeatherReply(pStreamR& r, char* text, int32_t size, WeatherCurrentRec& out);
bool readForecastWeatherReply(pStreamR& r, char* text, int32_t size, WeatherForecastRec& out);
// DevGetPreconfig: byte model, byte key, byte kind, 9 password bytes.
bool readPreconfigReply(pStreamR& r, PreConfigRecord& out);
// CommMBTransaction: the nested result record; null when it is missing.
MBResult* readMBResultReply(pStreamR& r);
// DevGetVs: n values, n being the count of cords asked for.
bool readValuesReply(pStreamR& r, uint32_t n, std::vector<float>& out);
// DevGetBulkV: u32 n, n values. A count above capacity or the record fails.
bool readCountedValuesReply(pStreamR& r, uint32_t capacity, int32_t& count, std::vector<float>& out);
// DevGetBlukAutoManV: u32 n, n bytes.
bool readCountedBytesReply(pStreamR& r, uint32_t capacity, int32_t& count, std::vector<uint8_t>& out);
bool readUploadStatusReply(pStreamR& r, ShpUploadStatus& out);
// The raw reply to SendControllerName: type 1000 and its first 4 bytes.
bool readControllerNameReply(uint32_t type, const uint8_t* bytes, int32_t length, int32_t& serverVersion);
