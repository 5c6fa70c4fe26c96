// The non-volatile dump "rawNVbuf.dat" (exactly 5024 bytes, little-endian,
// written field by field) and the values a device program's image and a
// dump give to write back, one (block index, value) entry per block with a
// non-volatile slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kNvDumpSize = 5024;
constexpr int32_t kNvDataMax = 5000;
constexpr int32_t kNvDataField = 5004;
constexpr const char* kNvDumpName = "rawNVbuf.dat";

struct NvDumpFile {
  uint32_t programTime = 0;
  uint32_t configTime = 0;
  uint64_t readTime = 0;  // UTC FILETIME of the reading
  int32_t length = 0;     // bytes of data that mean something, 0..5000
  uint8_t data[kNvDataField] = {};
};

void encodeNvDump(const NvDumpFile& dump, uint8_t (&out)[kNvDumpSize]);
// False unless exactly 5024 bytes are given.
bool decodeNvDump(const uint8_t* bytes, size_t size, NvDumpFile& dump);
bool writeNvDumpFile(const std::string& path, const NvDumpFile& dump);
bool readNvDumpFile(const std::string& path, NvDumpFile& dump);

struct NvEntry {
  int32_t block = 0;
  float value = 0.0f;
};

// The identity of a program image: the times its identification carries.
struct ProgIdentity {
  uint32_t programTime = 0;
  uint32_t configTime = 0;
};

enum class NvEntriesStatus { kOk, kBadImage, kBadDump };

// Reads the image's identity and builds the entries. Every table the walk
// reads (identification, block records, the dump's bit and float areas) is
// checked against the image and the dump before anything is read.
NvEntriesStatus buildNvEntries(const std::vector<uint8_t>& image, const NvDumpFile& dump, ProgIdentity& identity,
                               std::vector<NvEntry>& entries);
