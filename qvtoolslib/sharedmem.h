// The named-memory allocator: a region of memory named after its manager,
// holding a chain of named blocks that every user of the same name shares.
//
// Region layout, little-endian, from offset 0: blocks of a 64-byte header
// {name[56] NUL-terminated, u32 data size rounded up to 64, u32 offset of
// the next header or 0} followed by the data. The first block is the root:
// the manager's name, size 0, never handed out.
#pragma once

constexpr int kSharedMemErrorSize = 256;
constexpr int kSharedMemBlockHeader = 64;
// Longest block name: the header's name field less its terminator.
constexpr int kSharedMemMaxName = 55;
constexpr int kDefaultSharedMemSize = 0x10000;

class SharedMemMgr {
 public:
  virtual ~SharedMemMgr() = default;
  // The data of the block with that name (exact, case-sensitive), made when
  // it does not exist yet, zero-filled; created is true when this call made
  // it. A block that exists must hold at least size bytes. Null on
  // failure, the reason then in errorText (kSharedMemErrorSize characters,
  // may be null): "SharedMemMgr::init(): <system text>" when the region
  // cannot be made, "SharedMemMgr::map(): overflow max=<region> req=<bytes>
  // bytes." when the block does not fit.
  virtual void* map(const char* name, int size, bool* created, char* errorText) = 0;
};

// A manager of the region called name (at most 255 characters) of size bytes.
SharedMemMgr* newSharedMemMgr(const char* name, int size);
// The process's manager "DefaultSharedMemMgr" of 65,536 bytes, made on first
// use and kept for the life of the process.
SharedMemMgr* defaultSharedMemMgr();
// map() of the default manager.
void* sharedMemMap(const char* name, int size, bool* created, char* errorText = nullptr);
