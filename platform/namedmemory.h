// Named blocks of memory: the stand-in for named file mappings. Nothing in
// the suite shares such memory between programs, so a block is plain process
// memory; every open of a name while anybody holds the block gives the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class NamedMemory {
 public:
  explicit NamedMemory(size_t size);
  ~NamedMemory();
  NamedMemory(const NamedMemory&) = delete;
  NamedMemory& operator=(const NamedMemory&) = delete;

  // Zero-filled, aligned to 64 bytes; null when memory ran out.
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_;
  size_t size_;
};

// The block of that name, made zero-filled with size bytes when nobody holds
// one (created tells). An existing block keeps its own size. Null when
// memory runs out (errorCode then holds the error number).
std::shared_ptr<NamedMemory> openNamedMemory(const std::string& name, size_t size, bool* created, int* errorCode);

}  // namespace platform
