// Where things lie in a program image, for both generators (the 9-byte
// record image and the PIC18 family's) and the listing: the 24-byte header,
// the identification record behind it and the tables' record sizes. All
// fields are little-endian.
#pragma once

#include <cstdint>

constexpr int32_t kImageBufferSize = 65536;
constexpr int32_t kImageLoadAddress = 0xE000;

// Header fields (from the image's start).
constexpr int32_t kProgHeaderSize = 24;
constexpr int32_t kHdrIdOffset = 2;
constexpr int32_t kHdrBlockTable = 4;
constexpr int32_t kHdrBlockRecord = 6;
constexpr int32_t kHdrCodeStart = 7;
constexpr int32_t kHdrCodeEnd = 9;
constexpr int32_t kHdrDisplayTable = 11;
constexpr int32_t kHdrDisplayRecord = 13;
constexpr int32_t kHdrMarker = 14;
constexpr int32_t kHdrInputTable = 15;
constexpr int32_t kHdrInputRecord = 17;
constexpr int32_t kHdrRoundedSize = 18;
constexpr int32_t kHdrSnapshot = 20;
constexpr int32_t kHdrDevType = 22;
constexpr int32_t kHdrFormat = 23;

// Identification record fields (from its start, the stamp at 0).
constexpr int32_t kProgIdOffset = kProgHeaderSize;
constexpr int32_t kIdProject = 8;
constexpr int32_t kIdDevice = 24;
constexpr int32_t kIdVersion = 40;
constexpr int32_t kIdBlocks = 48;
constexpr int32_t kIdDigitalBytes = 49;
constexpr int32_t kIdAnalogWords = 50;
constexpr int32_t kIdWorkBytes = 51;  // one byte; two in the PIC18 image
constexpr int32_t kIdPassword = 52;
constexpr int32_t kIdInputs = 60;
constexpr int32_t kPasswordSize = 8;

// The 9-byte record image.
constexpr int32_t kProgIdSize = 61;
constexpr int32_t kProgBlockTableOffset = kProgIdOffset + kProgIdSize;  // 85
constexpr int32_t kProgBlockRecordSize = 9;
constexpr int32_t kProgSettingsSize = 9;
constexpr int32_t kProgDisplayRecordSize = 22;
constexpr int32_t kProgInputRecordSize = 2;
constexpr int32_t kProgMaxInputs = 42;
constexpr int32_t kProgMaxBlocks = 255;
constexpr int32_t kNoBlock = 0xFF;

// The PIC18 image: a longer identification record (16-bit work bytes push
// the fields from the password on by one, and the manual-override area
// follows), 15-byte block records, 10 settings bytes and longer display
// records.
constexpr int32_t kPic18IdSize = 65;
constexpr int32_t kPic18IdPassword = 53;
constexpr int32_t kPic18IdInputs = 61;
constexpr int32_t kPic18IdManualOffset = 62;
constexpr int32_t kPic18IdManualBytes = 64;
constexpr int32_t kPic18BlockTableOffset = kProgIdOffset + kPic18IdSize;  // 89
constexpr int32_t kPic18BlockRecordSize = 15;
constexpr int32_t kPic18SettingsSize = 10;
constexpr int32_t kPic18DisplayRecordSize = 22;
constexpr int32_t kPic18WideDisplayRecordSize = 26;  // device type 22
constexpr int32_t kPic18FirstFormat = 17;
constexpr int32_t kPic18LastFormat = 22;
constexpr int32_t kPic18NoIndex = 0xFFFF;
