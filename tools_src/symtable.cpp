/*
 * Maps names to indexes, ignoring case, and keeps the first spelling added. Names sit in a chain
 * of blocks holding 32, 64, 128 and so on; a full block is followed by a new one instead of being
 * reallocated, so indexes and stored names stay put. Null counts as the empty name.
 */
#include "qvtoolslib/symtable.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <new>

SymTable::Block* SymTable::newBlock(int32_t capacity) {
  Block* b = new (std::nothrow) Block();
  if (b == nullptr) return nullptr;
  b->names = new (std::nothrow) char*[static_cast<size_t>(capacity)]();
  if (b->names == nullptr) {
    delete b;
    return nullptr;
  }
  b->capacity = capacity;
  return b;
}

// If this block cannot be had, both pointers are null: Find finds nothing and Add returns -1.
SymTable::SymTable() : first_(newBlock(32)), last_(first_) {}

SymTable::~SymTable() {
  Block* b = first_;
  while (b != nullptr) {
    for (int32_t i = 0; i < b->count; ++i) delete[] b->names[i];
    delete[] b->names;
    Block* next = b->next;
    delete b;
    b = next;
  }
}

int32_t SymTable::Add(const char* name) {
  if (name == nullptr) name = "";
  int32_t found = Find(name);
  if (found >= 0) return found;
  if (last_ == nullptr) return -1;
  if (last_->count == last_->capacity) {
    // Doubling a larger capacity would overflow int32_t.
    if (last_->capacity > INT32_MAX / 2) return -1;
    Block* b = newBlock(last_->capacity * 2);
    if (b == nullptr) return -1;
    last_->next = b;
    last_ = b;
  }
  size_t n = std::strlen(name);
  char* copy = new (std::nothrow) char[n + 1];
  if (copy == nullptr) return -1;
  std::memcpy(copy, name, n + 1);
  // Taken before the count goes up, so it is the new entry's index: 32 for the first name in the
  // second block.
  int32_t index = Count();
  last_->names[last_->count++] = copy;
  return index;
}

int32_t SymTable::Find(const char* name) const {
  if (name == nullptr) name = "";
  int32_t index = 0;
  for (const Block* b = first_; b != nullptr; b = b->next) {
    for (int32_t i = 0; i < b->count; ++i, ++index)
      if (strcasecmp(b->names[i], name) == 0) return index;
  }
  return -1;
}

int32_t SymTable::Count() const {
  int32_t n = 0;
  for (const Block* b = first_; b != nullptr; b = b->next) n += b->count;
  return n;
}

const char* SymTable::Get(int32_t i) const {
  if (i < 0) return nullptr;
  for (const Block* b = first_; b != nullptr; b = b->next) {
    if (i < b->count) return b->names[i];
    // Makes i relative to the next block: index 40 becomes 8 in the second one.
    i -= b->count;
  }
  return nullptr;
}
