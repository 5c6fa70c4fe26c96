// The resource section appended to an executable file: it replaces or adds
// resources of a copied program without relinking it. Layout (little-endian):
//
//   [program image][data area][table: count x 16 bytes][footer: 32 bytes]
//
//   table entry: u32 type, i32 id, u32 offset (in the data area), u32 size
//   footer: u32 "QVRS", u32 version 1, u32 count, u32 data area size,
//           u64 image size, u32 CRC-32 of data area and table, u32 "QVRE"
//
// A reader trusts a section only when both magic words, the version, the
// sizes (image + data + table + footer == file size), the CRC and every
// entry's bounds agree, and no (type, id) repeats; otherwise the file is
// treated as having no section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr size_t kResSectionFooterSize = 32;
constexpr size_t kResSectionEntrySize = 16;
constexpr uint32_t kResSectionMaxEntries = 65536;

struct ResSectionItem {
  int type = 0;
  int id = 0;
  uint32_t offset = 0;  // in the data area
  uint32_t size = 0;
};

struct ResSectionFooter {
  uint32_t count = 0;
  uint32_t dataSize = 0;
  uint64_t imageSize = 0;
  uint32_t crc = 0;
  // Bytes of data area + table: what follows the image, before the footer.
  uint64_t bodySize() const { return uint64_t(dataSize) + uint64_t(count) * kResSectionEntrySize; }
};

// A section read from a file: body = data area followed by the table.
struct ResSection {
  uint64_t imageSize = 0;
  std::vector<uint8_t> body;
  std::vector<ResSectionItem> items;
  // The item's bytes, or null when (type, id) is absent.
  const ResSectionItem* find(int type, int id) const;
  const uint8_t* bytesOf(const ResSectionItem& item) const { return body.data() + item.offset; }
};

// Checks the 32 footer bytes against the whole file's size.
bool parseResSectionFooter(const uint8_t* footer, uint64_t fileSize, ResSectionFooter& out);
// Checks the body (data area + table) that the footer announced.
bool parseResSectionBody(const uint8_t* body, size_t bodySize, const ResSectionFooter& footer,
                         std::vector<ResSectionItem>& items);
// Both checks on a whole file held in memory; false when it has no valid section.
bool parseResSection(const uint8_t* file, size_t fileSize, ResSection& out);

// Reads the section of a file; false (and an empty section) when the file
// cannot be read or has no valid section.
bool readResSectionOfFile(const std::string& path, ResSection& out);

uint32_t resCrc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// One resource to store in a section.
struct ResSectionData {
  int type = 0;
  int id = 0;
  std::vector<uint8_t> bytes;
};

// The section bytes (data area, table, footer) for an image of imageSize bytes.
std::vector<uint8_t> buildResSection(const std::vector<ResSectionData>& resources, uint64_t imageSize);

// Which step of an executable update failed.
enum class ResUpdateStep { kNone, kBegin, kUpdate, kEnd };

struct ResUpdateError {
  ResUpdateStep step = ResUpdateStep::kNone;
  std::string message;  // the system's message or a clear reason
};

// Replaces resource (type, id) of the executable file, or adds it, keeping
// every other resource of the file's section. The new file is written beside
// the old one and renamed over it, keeping its permission bits; a failure
// leaves the file as it was.
bool updateExecutableResource(const std::string& path, int type, int id, const uint8_t* data,
                              uint32_t size, ResUpdateError& error);

// The running program's own section, read once on first use.
const ResSection& ownResSection();

}  // namespace platform
