// Reads arbitrary bytes as the start page's list of recent projects: the
// entries read are those the record's bytes hold, each path terminated
// within its 256 bytes, and writing them again reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Quorvel/recent/recentprojects.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<RecentRecord> records = parseRecentFile(data, size);
  if (!records.empty() && kRecentHeaderSize + 4 + records.size() * kRecentEntrySize > size) __builtin_trap();
  for (const RecentRecord& r : records) {
    if (r.path.size() > kRecentPathSize - 1 || r.path.find('\0') != std::string::npos) __builtin_trap();
  }
  const std::vector<uint8_t> again = recentFileBytes(records);
  const std::vector<RecentRecord> back = parseRecentFile(again.data(), again.size());
  if (back.size() != records.size()) __builtin_trap();
  for (size_t i = 0; i < back.size(); ++i) {
    if (back[i].path != records[i].path || back[i].lastUsed != records[i].lastUsed) __builtin_trap();
  }
  // The whole list through its file: every entry refreshed from its path.
  RecentProjectList list;
  list.read(fuzzscratch::write("veRecentProjects.dat", data, size).c_str());
  if (list.size() != records.size()) __builtin_trap();
  for (size_t i = 0; i < list.size(); ++i) {
    const RecentProject* e = list.at(i);
    if (strnlen(e->name, sizeof e->name) == sizeof e->name || strnlen(e->folder, sizeof e->folder) == sizeof e->folder ||
        strnlen(e->lastUsedText, sizeof e->lastUsedText) == sizeof e->lastUsedText) {
      __builtin_trap();
    }
  }
  return 0;
}
