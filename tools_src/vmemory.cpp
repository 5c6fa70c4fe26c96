#include "qvtoolslib/vmemory.h"

#include <cstdio>
#include <new>

#include "qvtoolslib/toolsexception.h"

void vMemoryImpl::ExtendTo(int64_t n) {
  int64_t length = static_cast<int64_t>(bytes_.size());
  while (length < n) {
    length *= 4;
    if (length > 100000000) {
      char text[128];
      std::snprintf(text, sizeof text, "vMemory::ExtendTo(%d) failed: Requested size too large\n",
                    static_cast<int>(n));
      throw ToolsException(text);
    }
  }
  if (static_cast<int64_t>(bytes_.size()) >= length) return;
  try {
    bytes_.resize(static_cast<size_t>(length), 0);
  } catch (const std::exception& e) {
    char text[256];
    std::snprintf(text, sizeof text, "vMemory::ExtendTo(%d) failed: %s\n", static_cast<int>(n), e.what());
    throw ToolsException(text);
  }
}
