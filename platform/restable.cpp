// The compiled-in resource tables and the running program's resource lookup.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/ressection.h"

namespace platform {

namespace {

// Holds pointers to the registered arrays, not copies. The mutex guards the list; the arrays
// themselves are only read here.
struct Tables {
  std::mutex lock;
  std::vector<std::pair<const ResourceEntry*, size_t>> tables;
};

// Built on first use: generated sources register during static initialisation.
Tables& tables() {
  static Tables t;
  return t;
}

}  // namespace

// Keeps just the pointer and the count, so the array must stay in place for as long as lookups can
// happen.
void registerCompiledResources(const ResourceEntry* table, size_t count) {
  if (!table || count == 0) return;
  Tables& t = tables();
  std::lock_guard<std::mutex> guard(t.lock);
  t.tables.emplace_back(table, count);
}

// Searches in order of registration, so the earliest entry wins when two tables share a (type,
// id). The result stays valid after the lock is released: it points into the registered array, not
// into the vector, which may reallocate.
const ResourceEntry* findCompiledResource(int type, int id) {
  Tables& t = tables();
  std::lock_guard<std::mutex> guard(t.lock);
  for (const auto& [table, count] : t.tables) {
    for (size_t i = 0; i < count; ++i) {
      if (table[i].type == type && table[i].id == id) return &table[i];
    }
  }
  return nullptr;
}

// Either output pointer may be null when the caller does not need that value. Neither output is
// written when the result is false.
bool findProgramResource(int type, int id, const uint8_t** data, uint32_t* size) {
  const ResSection& own = ownResSection();
  if (const ResSectionItem* it = own.find(type, id)) {
    if (data) *data = own.bytesOf(*it);
    if (size) *size = it->size;
    return true;
  }
  if (const ResourceEntry* e = findCompiledResource(type, id)) {
    if (data) *data = e->data;
    if (size) *size = e->size;
    return true;
  }
  return false;
}

}  // namespace platform
