// Files that hold the user's work: written whole to a temporary file beside
// the target, readable by the owner only, flushed, then renamed over it.
#pragma once

#include <cstddef>
#include <functional>

class bStream;

enum class SafeWrite { Ok, CantOpen, CantWrite };

SafeWrite writeFileSafely(const char* path, const void* bytes, size_t size);
// The same for content made as it is written: `write` fills the stream,
// which passes it on to the file through a small buffer; false gives up.
SafeWrite writeFileStreamed(const char* path, const std::function<bool(bStream&)>& write);
// A byte copy of source at target (folders made as needed); false on failure.
bool copyFileSafely(const char* source, const char* target);
