/*
 * Keeps one zero-filled block that grows by factors of four and throws ToolsException when it
 * cannot. Growth moves the block, so pointers into it must be fetched again after ExtendTo.
 */
#include "qvtoolslib/vmemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvtoolslib/toolsexception.h"

namespace {

constexpr int64_t kFirstBlock = 4096;

[[noreturn]] void outOfMemory(int64_t n) {
  char text[256];
  std::snprintf(text, sizeof text, "vMemory::ExtendTo(%d) failed: %s\n", static_cast<int>(n), "std::bad_alloc");
  throw ToolsException(text);
}

}  // namespace

vMemoryImpl::vMemoryImpl() : bytes_(static_cast<uint8_t*>(std::calloc(kFirstBlock, 1))) {
  if (bytes_ == nullptr) outOfMemory(kFirstBlock);
  length_ = kFirstBlock;
}

vMemoryImpl::~vMemoryImpl() { std::free(bytes_); }

void vMemoryImpl::ExtendTo(int64_t n) {
  int64_t length = length_;
  while (length < n) {
    length *= 4;
    // The limit applies to the rounded length: a request for 20000 gets 65536, but one above
    // 67108864 would need 268435456 and is refused.
    if (length > 100000000) {
      char text[128];
      std::snprintf(text, sizeof text, "vMemory::ExtendTo(%d) failed: Requested size too large\n",
                    static_cast<int>(n));
      throw ToolsException(text);
    }
  }
  if (length_ >= length) return;
  auto* grown = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length), 1));
  if (grown == nullptr) outOfMemory(n);
  std::memcpy(grown, bytes_, static_cast<size_t>(length_));
  // Freed last, so a failed allocation leaves the old block intact.
  std::free(bytes_);
  bytes_ = grown;
  length_ = length;
}
