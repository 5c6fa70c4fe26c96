// Reading and building the resource section appended to an executable.
#include "platform/ressection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "platform/resbytes.h"

namespace platform {

namespace {

constexpr uint32_t kMagicStart = 0x53525651;  // "QVRS"
constexpr uint32_t kMagicEnd = 0x45525651;    // "QVRE"
constexpr uint32_t kSectionVersion = 1;

// Builds the lookup table for the reflected CRC-32 polynomial 0xEDB88320. Entry i is what eight
// single-bit steps make of the byte i, which lets resCrc32 handle a whole byte with one lookup.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// pread until n bytes arrived; false on error or early end of file.
bool readAt(int fd, uint8_t* buf, size_t n, uint64_t offset) {
  // pread may deliver fewer bytes than asked, so buffer, count and offset advance together. A
  // result of 0 is the end of the file and has to end the loop, or it would spin forever.
  while (n > 0) {
    ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buf += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace

// The inversion on entry undoes the one on exit, so a checksum can be continued: passing the
// result for block A as crc with block B gives the checksum of A followed by B. Empty input
// returns crc unchanged.
uint32_t resCrc32(const uint8_t* data, size_t size, uint32_t crc) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Returns a pointer into items, valid as long as that vector is not changed. Parsed sections hold
// no repeated (type, id), so the first match is the only one.
const ResSectionItem* ResSection::find(int type, int id) const {
  for (const ResSectionItem& it : items) {
    if (it.type == type && it.id == id) return &it;
  }
  return nullptr;
}

bool parseResSectionFooter(const uint8_t* footer, uint64_t fileSize, ResSectionFooter& out) {
  // The size test comes first because room, computed below, would otherwise wrap to a huge
  // unsigned value.
  if (!footer || fileSize < kResSectionFooterSize) return false;
  ResReader r(footer, kResSectionFooterSize);
  ResSectionFooter f;
  uint32_t magic = r.u32();
  uint32_t version = r.u32();
  f.count = r.u32();
  f.dataSize = r.u32();
  f.imageSize = r.u64();
  f.crc = r.u32();
  uint32_t magicEnd = r.u32();
  if (!r.atEnd() || magic != kMagicStart || magicEnd != kMagicEnd || version != kSectionVersion) {
    return false;
  }
  // Caps the table at 65536 x 16 bytes, which is 1 MiB.
  if (f.count > kResSectionMaxEntries) return false;
  uint64_t room = fileSize - kResSectionFooterSize;
  // The image size is compared with room first, so the subtraction cannot wrap. For a file of 1000
  // bytes room is 968; with an image of 800 the body must be exactly 168 bytes, for example 136 of
  // data and two table entries.
  if (f.imageSize > room || f.bodySize() != room - f.imageSize) return false;
  out = f;
  return true;
}

bool parseResSectionBody(const uint8_t* body, size_t bodySize, const ResSectionFooter& footer,
                         std::vector<ResSectionItem>& items) {
  if (!body && bodySize > 0) return false;
  // This equality also guarantees that bodySize is at least dataSize, on which the pointer and
  // length of the table reader below depend.
  if (bodySize != footer.bodySize()) return false;
  if (resCrc32(body, bodySize) != footer.crc) return false;
  ResReader r(body + footer.dataSize, bodySize - footer.dataSize);
  std::vector<ResSectionItem> found;
  std::set<std::pair<int, int>> seen;
  for (uint32_t i = 0; i < footer.count; ++i) {
    ResSectionItem it;
    it.type = r.i32();
    it.id = r.i32();
    it.offset = r.u32();
    it.size = r.u32();
    // Written as a subtraction because offset + size could wrap in 32 bits: 0xFFFFFFF0 + 0x20
    // gives 0x10 and would pass a plain sum test. The offset test before it keeps the subtraction
    // from wrapping. An empty item may start right at the end of the data area.
    if (!r.ok() || it.offset > footer.dataSize || it.size > footer.dataSize - it.offset) return false;
    // insert reports false for a pair already present, so a repeated (type, id) rejects the whole
    // section.
    if (!seen.insert({it.type, it.id}).second) return false;
    found.push_back(it);
  }
  if (!r.atEnd()) return false;
  items = std::move(found);
  return true;
}

bool parseResSection(const uint8_t* file, size_t fileSize, ResSection& out) {
  out = ResSection();
  ResSectionFooter f;
  if (!file || fileSize < kResSectionFooterSize ||
      !parseResSectionFooter(file + fileSize - kResSectionFooterSize, fileSize, f)) {
    return false;
  }
  const uint8_t* body = file + f.imageSize;
  std::vector<ResSectionItem> items;
  if (!parseResSectionBody(body, static_cast<size_t>(f.bodySize()), f, items)) return false;
  out.imageSize = f.imageSize;
  // The body is copied, so the section stays usable after the caller frees the file buffer. Item
  // offsets count from the start of this copy, where the data area begins.
  out.body.assign(body, body + f.bodySize());
  out.items = std::move(items);
  return true;
}

// Reads the last 32 bytes first and then just the body they announce, so the program image itself
// is never loaded. The body buffer is allocated after the footer's sizes have been checked against
// the real file size.
bool readResSectionOfFile(const std::string& path, ResSection& out) {
  out = ResSection();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st{};
  uint8_t footerBytes[kResSectionFooterSize];
  ResSectionFooter f;
  if (::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kResSectionFooterSize)) {
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    if (readAt(fd, footerBytes, sizeof footerBytes, fileSize - kResSectionFooterSize) &&
        parseResSectionFooter(footerBytes, fileSize, f)) {
      std::vector<uint8_t> body(static_cast<size_t>(f.bodySize()));
      if (readAt(fd, body.data(), body.size(), f.imageSize) &&
          parseResSectionBody(body.data(), body.size(), f, out.items)) {
        out.imageSize = f.imageSize;
        out.body = std::move(body);
        ok = true;
      }
    }
  }
  ::close(fd);
  if (!ok) out = ResSection();
  return ok;
}

// Lays out the data in list order, then the table, then the footer. Two resources of 5 and 7 bytes
// get offsets 0 and 5, a data size of 12 and a 32-byte table, 76 bytes in all with the footer.
// Sizes and offsets are 32-bit, so the caller must make sure that the total fits, as
// updateExecutableResource does.
std::vector<uint8_t> buildResSection(const std::vector<ResSectionData>& resources,
                                     uint64_t imageSize) {
  std::vector<uint8_t> out;
  for (const ResSectionData& r : resources) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  // Taken before the writer appends the table to this same vector; later the size would include
  // table bytes.
  uint32_t dataSize = static_cast<uint32_t>(out.size());
  ResWriter w(out);
  uint32_t offset = 0;
  for (const ResSectionData& r : resources) {
    w.i32(r.type);
    w.i32(r.id);
    w.u32(offset);
    w.u32(static_cast<uint32_t>(r.bytes.size()));
    offset += static_cast<uint32_t>(r.bytes.size());
  }
  // Computed at this point because the checksum covers data and table but not the footer that
  // carries it.
  uint32_t crc = resCrc32(out.data(), out.size());
  w.u32(kMagicStart);
  w.u32(kSectionVersion);
  w.u32(static_cast<uint32_t>(resources.size()));
  w.u32(dataSize);
  w.u64(imageSize);
  w.u32(crc);
  w.u32(kMagicEnd);
  return out;
}

}  // namespace platform
