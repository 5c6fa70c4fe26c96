// Files that hold the user's work: written whole to a temporary file beside
// the target, readable by the owner only, flushed, then renamed over it.
#pragma once

#include <cstddef>

enum class SafeWrite { Ok, CantOpen, CantWrite };

SafeWrite writeFileSafely(const char* path, const void* bytes, size_t size);
// A byte copy of source at target (folders made as needed); false on failure.
bool copyFileSafely(const char* source, const char* target);
