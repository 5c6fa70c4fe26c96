/*
 * Converts the non-volatile dump between its struct and its fixed little-endian bytes, and matches
 * a dump's packed values to the blocks of a program image. The file functions go through the
 * encode and decode pair, so the byte layout lives only there. buildNvEntries first checks sizes
 * and counts, then walks the block records in order with two cursors, one through the bits and one
 * through the floats.
 */
#include "qvUPLOAD/nvdump.h"

#include <cstring>
#include <fstream>

#include "model/fncblkdef.h"
#include "platform/atomicfile.h"
#include "qvtoolslib/bytes.h"

namespace {

constexpr int32_t kNvIdentCountAt = 48;   // block count, from the identification's start
constexpr int32_t kNvIdentDigitalAt = 49;
constexpr int32_t kNvRecordSlotAt = 6;    // a block record's non-volatile slot
constexpr uint16_t kNvNoSlot = 0xFFFF;

float nvLoadFloat(const uint8_t* p) {
  const uint32_t bits = loadLE32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

void encodeNvDump(const NvDumpFile& dump, uint8_t (&out)[kNvDumpSize]) {
  storeLE32(out, dump.programTime);
  storeLE32(out + 4, dump.configTime);
  storeLE64(out + 8, dump.readTime);
  storeLE32(out + 16, static_cast<uint32_t>(dump.length));
  std::memcpy(out + 20, dump.data, kNvDataField);
}

bool decodeNvDump(const uint8_t* bytes, size_t size, NvDumpFile& dump) {
  if (bytes == nullptr || size != static_cast<size_t>(kNvDumpSize)) return false;
  dump.programTime = loadLE32(bytes);
  dump.configTime = loadLE32(bytes + 4);
  dump.readTime = loadLE64(bytes + 8);
  dump.length = static_cast<int32_t>(loadLE32(bytes + 16));
  std::memcpy(dump.data, bytes + 20, kNvDataField);
  return true;
}

bool writeNvDumpFile(const std::string& path, const NvDumpFile& dump) {
  uint8_t bytes[kNvDumpSize];
  encodeNvDump(dump, bytes);
  return platform::replaceFile(path, bytes, sizeof bytes, nullptr);
}

bool readNvDumpFile(const std::string& path, NvDumpFile& dump) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte more than a dump is requested, so a longer file yields 5025 bytes and fails the exact
  // size test in decodeNvDump; a shorter one fails it through gcount.
  std::vector<uint8_t> bytes(static_cast<size_t>(kNvDumpSize) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return decodeNvDump(bytes.data(), static_cast<size_t>(in.gcount()), dump);
}

NvEntriesStatus buildNvEntries(const std::vector<uint8_t>& image, const NvDumpFile& dump, ProgIdentity& identity,
                               std::vector<NvEntry>& entries) {
  entries.clear();
  const int64_t size = static_cast<int64_t>(image.size());
  if (size < 7) return NvEntriesStatus::kBadImage;
  const uint8_t* p = image.data();
  const int64_t r = loadLE16(p + 2);
  const int64_t e = loadLE16(p + 4);
  const int64_t recordSize = p[6];
  if (r + kNvIdentDigitalAt + 1 > size) return NvEntriesStatus::kBadImage;
  identity.programTime = loadLE32(p + r);
  identity.configTime = loadLE32(p + r + 4);
  // The count is a signed byte: 200 reads as -56, which ends below as kOk with no entries.
  const int32_t count = static_cast<int8_t>(p[r + kNvIdentCountAt]);
  const int32_t digital = static_cast<int8_t>(p[r + kNvIdentDigitalAt]);
  if (count < 1) return NvEntriesStatus::kOk;
  if (digital < 0 || digital > count) return NvEntriesStatus::kBadImage;
  if (recordSize < kNvRecordSlotAt + 2 || e + 1 + count * recordSize > size) return NvEntriesStatus::kBadImage;

  // The walk's own counts of digital and other blocks must fit the dump.
  int64_t digitalSeen = 0;
  for (int32_t i = 0; i < count; ++i) digitalSeen += isDigitalType(p[e + 1 + i * recordSize]) ? 1 : 0;
  if (digitalSeen > digital) return NvEntriesStatus::kBadImage;
  // The bit area is whole 32-bit words: 10 digital blocks take 4 bytes, 33 take 8. It is sized by
  // the identification's digital count, while the floats are counted from the records.
  const int64_t bitArea = ((digital + 31) / 32) * 4;
  const int64_t floats = count - digitalSeen;
  if (dump.length < 0 || dump.length > kNvDataMax || bitArea + floats * 4 > dump.length)
    return NvEntriesStatus::kBadDump;

  int32_t bit = 0;
  int64_t floatAt = bitArea;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* record = p + e + 1 + i * recordSize;
    const bool isDigital = isDigitalType(record[0]);
    if (loadLE16(record + kNvRecordSlotAt) != kNvNoSlot) {
      const float value = isDigital ? ((dump.data[bit / 8] >> (bit % 8)) & 1 ? 1.0f : 0.0f)
                                    : nvLoadFloat(dump.data + floatAt);
      entries.push_back({i, value});
    }
    // The cursors move for blocks without a slot too, because the dump holds a value for every
    // block. Skipping the step would shift every later value to the wrong block.
    if (isDigital) ++bit;
    else floatAt += 4;
  }
  return NvEntriesStatus::kOk;
}
