/*
 * Hands out zero-filled memory blocks by name. A map of weak pointers, guarded by one mutex, finds
 * a block while somebody holds it but does not keep it alive, so the bytes go with the last
 * holder.
 */
#include "platform/namedmemory.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace platform {

namespace {

constexpr std::align_val_t kAlignment{64};

}  // namespace

NamedMemory::NamedMemory(size_t size) : data_(nullptr), size_(0) {
  // Size 0 still allocates one byte, so a null data_ means failure and nothing else.
  data_ = static_cast<uint8_t*>(::operator new(size == 0 ? 1 : size, kAlignment, std::nothrow));
  if (data_ != nullptr) {
    std::memset(data_, 0, size == 0 ? 1 : size);
    size_ = size;
  }
}

NamedMemory::~NamedMemory() {
  // Memory from an aligned new must be released with the same alignment.
  if (data_ != nullptr) ::operator delete(data_, kAlignment);
}

std::shared_ptr<NamedMemory> openNamedMemory(const std::string& name, size_t size, bool* created, int* errorCode) {
  // Never destroyed: blocks may be opened while static objects go away.
  static auto* lock = new std::mutex;
  static auto* blocks = new std::map<std::string, std::weak_ptr<NamedMemory>>;
  std::lock_guard<std::mutex> lk(*lock);
  if (created != nullptr) *created = false;
  if (errorCode != nullptr) *errorCode = 0;
  auto it = blocks->find(name);
  if (it != blocks->end()) {
    if (auto held = it->second.lock()) return held;
  }
  // Names whose blocks are gone are swept here, so the map does not grow with dead entries.
  std::erase_if(*blocks, [](const auto& entry) { return entry.second.expired(); });
  auto made = std::shared_ptr<NamedMemory>(new (std::nothrow) NamedMemory(size));
  if (made == nullptr || made->data() == nullptr) {
    if (errorCode != nullptr) *errorCode = ENOMEM;
    return nullptr;
  }
  (*blocks)[name] = made;
  if (created != nullptr) *created = true;
  return made;
}

}  // namespace platform
