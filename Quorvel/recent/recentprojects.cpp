/*
 * Keeps projects opened before as counted entries in memory and as fixed-size records on disk.
 * Reading collects the whole file, parses it into path and time pairs and builds an entry from
 * each; saving goes the other way and stores just those pairs. Name, folder, date texts and the
 * exists flag are therefore worked out again by refreshRecentProject whenever an entry is made.
 */
#include "Quorvel/recent/recentprojects.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/atomicfile.h"
#include "platform/filetime.h"
#include "platform/localetext.h"
#include "platform/systime.h"
#include "qvtoolslib/bytes.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr char kDateError[] = " ** err ** ";

uint64_t fileTimeOf(const struct timespec& t) {
  // Seconds move from the Unix epoch to the FILETIME epoch before scaling, and nanoseconds become
  // 100 ns units, so 500 ns adds 5.
  return (static_cast<uint64_t>(t.tv_sec) + platform::kFileTimeUnixEpochSeconds) * platform::kFileTimePerSecond +
         static_cast<uint64_t>(t.tv_nsec) / 100;
}

}  // namespace

void longDateText(uint64_t fileTime, char* out, int size) {
  uint64_t local = 0;
  SYSTEMTIME st;
  // Each step feeds the next and stops the chain when it fails; out then gets the error text,
  // whatever the last step left in it.
  if (!platform::utcToLocalFileTime(fileTime, local) || !platform::fileTimeToSystemTime(local, st) ||
      !platform::formatDatePicture(st, platform::userLongDatePicture().c_str(), out, size)) {
    copyString(out, kDateError, size);
  }
}

RecentProject* newRecentProject(const char* path, uint64_t lastUsed) {
  auto* e = new (std::nothrow) RecentProject;
  // Null means the allocation failed; read() and add() both test for it.
  if (e == nullptr) return nullptr;
  copyString(e->path, path != nullptr ? path : "", sizeof e->path);
  e->lastUsed = lastUsed;
  refreshRecentProject(*e);
  return e;
}

void refreshRecentProject(RecentProject& e) {
  PathParts parts(e.path);
  copyString(e.name, parts.name, sizeof e.name);
  longDateText(e.lastUsed, e.lastUsedText, sizeof e.lastUsedText);
  struct stat st {};
  // An empty path counts as missing without asking the file system.
  e.exists = e.path[0] != '\0' && ::stat(e.path, &st) == 0;
  if (e.exists) {
    e.lastWrite = fileTimeOf(st.st_mtim);
    longDateText(e.lastWrite, e.lastWriteText, sizeof e.lastWriteText);
    parts.Compose(kPathDrive | kPathFolder, e.folder, sizeof e.folder);
  } else {
    // Without a file there is no change time, so the time of use stands in and lastWriteText says
    // "unknown".
    e.lastWrite = e.lastUsed;
    copyString(e.lastWriteText, "unknown", sizeof e.lastWriteText);
    copyString(e.folder, "file not found", sizeof e.folder);
  }
}

std::vector<RecentRecord> parseRecentFile(const uint8_t* data, size_t size) {
  std::vector<RecentRecord> out;
  // The least useful file is 16 bytes, header plus count. This test also keeps the subtraction
  // below from wrapping around.
  if (data == nullptr || size < kRecentHeaderSize + 4) return out;
  // The record ends where its length says, or earlier where the file does.
  size_t body = loadLE32(data + 8);
  if (body > size - kRecentHeaderSize) body = size - kRecentHeaderSize;
  if (body < 4) return out;
  const uint8_t* p = data + kRecentHeaderSize;
  // With a body of 532 bytes, (532 - 4) / 264 gives 2, so a stored count of 5 is cut to 2.
  // Bounding it before reserve keeps a damaged count from asking for huge memory.
  const size_t fits = (body - 4) / kRecentEntrySize;
  const size_t count = std::min<size_t>(loadLE32(p), fits);
  p += 4;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i, p += kRecentEntrySize) {
    RecentRecord r;
    size_t n = 0;
    while (n < kRecentPathSize - 1 && p[n] != 0) ++n;  // 255 characters at most
    // The length is passed because a full path field need not end in a NUL.
    r.path.assign(reinterpret_cast<const char*>(p), n);
    r.lastUsed = loadLE64(p + kRecentPathSize);
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<uint8_t> recentFileBytes(const std::vector<RecentRecord>& records) {
  // Two records make a body of 4 + 2 * 264 = 532 bytes and a file of 544.
  const size_t body = 4 + kRecentEntrySize * records.size();
  std::vector<uint8_t> bytes(kRecentHeaderSize + body, 0);
  storeLE32(bytes.data(), kRecentTag);
  storeLE32(bytes.data() + 4, kRecentVersion);
  storeLE32(bytes.data() + 8, static_cast<uint32_t>(body));
  storeLE32(bytes.data() + 12, static_cast<uint32_t>(records.size()));
  uint8_t* p = bytes.data() + 16;
  for (const RecentRecord& r : records) {
    copyString(reinterpret_cast<char*>(p), r.path.c_str(), static_cast<int>(kRecentPathSize));
    storeLE64(p + kRecentPathSize, r.lastUsed);
    p += kRecentEntrySize;
  }
  return bytes;
}

void RecentProjectList::read(const char* file) {
  // Cleared before the file is opened, so a failed open leaves an empty list and not the old one.
  entries_.clear();
  FileHolder in(fopenFile(file, "rb"));
  if (in.File() == nullptr) return;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in.File())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  for (const RecentRecord& r : parseRecentFile(bytes.data(), bytes.size())) {
    Entry e(newRecentProject(r.path.c_str(), r.lastUsed));
    if (e.isSet()) entries_.push_back(e);
  }
}

bool RecentProjectList::save(const char* file) const {
  std::vector<RecentRecord> records;
  for (const Entry& e : entries_) records.push_back({e->path, e->lastUsed});
  const std::vector<uint8_t> bytes = recentFileBytes(records);
  return file != nullptr && platform::replaceFile(file, bytes.data(), bytes.size(), nullptr, true);
}

void RecentProjectList::add(const char* path) {
  // Made before anything is erased: a failed allocation leaves the list as it was, and path may
  // even point into an entry the loop removes.
  Entry fresh(newRecentProject(path, theClock().UtcNow()));
  if (fresh.isEmpty()) return;
  PathParts parts(fresh->path);
  char folder[256];
  parts.Compose(kPathDrive | kPathFolder, folder, sizeof folder);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (strcasecmp((*it)->name, fresh->name) == 0 && strcasecmp((*it)->folder, folder) == 0) {
      // erase returns the iterator after the removed entry, so just the other branch advances.
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  entries_.push_front(fresh);
}
