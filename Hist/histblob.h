// The history blob: the packed history of one device, the one form in which
// history leaves its holder (the recorder's answer to a history query, a
// network controller's reply), read in place as a HistData.
//
// Layout, all fields little-endian:
//   0 u32 0xE3C2FA93, 4 u32 0x1CE92682, 8 i32 kind (1 data, 0 empty),
//   12 i32 version 100, 16 the 144-byte device key, 160 i32 N points,
//   164 i32 S segments, 168 i32 offset of the name list, 172 i32 offset of
//   each segment;
//   name list: i32 count, i32 offset of each name from the list's start,
//   the NUL-terminated names;
//   segment: i32 interval (s), i32 R records, i32 N, then R records of
//   {FILETIME; per point average, minimum, maximum}.
// The empty blob is 176 bytes: the head with kind 0, N = S = 0, zeros else.
#pragma once

#include <cstdint>

#include "Hist/histdata.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"

constexpr uint32_t kHistBlobMagic1 = 0xE3C2FA93u;
constexpr uint32_t kHistBlobMagic2 = 0x1CE92682u;
constexpr int32_t kHistBlobVersion = 100;
constexpr int32_t kHistBlobKindEmpty = 0;
constexpr int32_t kHistBlobKindData = 1;
constexpr int32_t kHistBlobHeadSize = 172;
constexpr int32_t kHistBlobEmptySize = 176;
constexpr int32_t kHistBlobSegmentHeadSize = 12;

// A new blob of the whole history (the empty blob when it IsEmpty); null only
// when the history is too large for one blob or memory is short.
Blob* writeHistDataBlob(const HistData& history);
// A history read from the blob in place, holding the blob; an EmptyHistData
// unless the blob is a whole, consistent history blob.
HistData* openHistDataBlob(const CountedPtr<Blob>& blob);
// The same over a blob that the caller keeps alive.
HistData* openHistDataBlob(Blob* blob);
// The head alone: longer than 175 bytes, both magic words, version 100, kind 1.
bool isHistDataBlob(Blob* blob);
