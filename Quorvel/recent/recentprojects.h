// The start page's list of projects opened before, and the file
// "veRecentProjects.dat" that keeps it: one tagged record (tag 101,
// version 101) holding a count and, newest first, each entry's path (256
// bytes) and the time it was made (a FILETIME). Everything else an entry
// shows is rebuilt from the path when the list is read. No Qt: the list
// tests without a display and its reader is fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qvtoolslib/countedptr.h"

struct RecentProject {
  char path[256] = {};
  uint64_t lastUsed = 0;   // FILETIME (UTC) of the moment the entry was made
  uint64_t lastWrite = 0;  // the file's last change, or lastUsed when it is missing
  char name[64] = {};      // file name without folder and extension
  char folder[256] = {};   // drive and folder, or "file not found"
  char lastUsedText[40] = {};
  char lastWriteText[40] = {};
  bool exists = false;
};

// An entry for path made at lastUsed, refreshed.
RecentProject* newRecentProject(const char* path, uint64_t lastUsed);
// Looks the file up again and rebuilds the entry's texts.
void refreshRecentProject(RecentProject& entry);
// The date of a FILETIME in local time, in the user's long date form;
// " ** err ** " when it cannot be formatted.
void longDateText(uint64_t fileTime, char* out, int size);

// The file's layout.
constexpr uint32_t kRecentTag = 101;
constexpr uint32_t kRecentVersion = 101;
constexpr size_t kRecentHeaderSize = 12;
constexpr size_t kRecentPathSize = 256;
constexpr size_t kRecentEntrySize = kRecentPathSize + 8;

struct RecentRecord {
  std::string path;
  uint64_t lastUsed = 0;
};
// The entries the bytes of a list file hold, in file order. Tag and version
// are not checked; the count is bounded by the bytes the record holds, and
// a record that ends early ends the list.
std::vector<RecentRecord> parseRecentFile(const uint8_t* data, size_t size);
// The bytes of a list file of these entries.
std::vector<uint8_t> recentFileBytes(const std::vector<RecentRecord>& records);

class RecentProjectList {
 public:
  using Entry = CountedPtr<RecentProject>;

  // Replaces the list by the file's entries; a file that cannot be read is
  // an empty list.
  void read(const char* file);
  // Writes the list; false when the file cannot be written (nothing is).
  bool save(const char* file) const;
  // Puts a new entry for path at the head, after removing every entry of
  // the same name and folder (compared without case). The time comes from
  // the program's clock.
  void add(const char* path);

  size_t size() const { return entries_.size(); }
  RecentProject* at(size_t i) const { return i < entries_.size() ? entries_[i].get() : nullptr; }

 private:
  std::deque<Entry> entries_;
};
