// The growable in-memory stream and the stream over a caller's memory.
#include <algorithm>
#include <cstring>
#include <new>

#include "qvtoolslib/bstream.h"

namespace {

// Keeps position_ between 0 and size_; the bytes below size_ are the content, and the memory
// behind it may be larger. Data() is fetched again for each access rather than kept, since
// ExtendTo may come in between.
class bStreamPlusImpl : public bStreamPlus {
 public:
  bStreamPlusImpl() : memory_(new vMemoryImpl) {}

  // Copies what is left before size_, at most n bytes, and returns that count, so a short or zero
  // result marks the end of the content.
  int32_t Peek(void* buffer, int32_t n) override {
    int32_t k = available(n);
    if (k > 0) std::memcpy(buffer, memory_->Data() + position_, static_cast<size_t>(k));
    return k;
  }
  int32_t Read(void* buffer, int32_t n) override {
    int32_t k = Peek(buffer, n);
    position_ += k;
    size_ = std::max(size_, position_);
    return k;
  }
  int32_t Write(const void* buffer, int32_t n) override {
    if (n <= 0) return 0;
    // The sum is made in 64 bits, so a position near the top of the 32-bit range plus n cannot
    // wrap before ExtendTo sees it.
    int64_t end = static_cast<int64_t>(position_) + n;
    // position_ and size_ change only after this call, so a throw leaves the stream as it was.
    if (end > size_) memory_->ExtendTo(end);  // throws past the limit
    std::memcpy(memory_->Data() + position_, buffer, static_cast<size_t>(n));
    position_ = static_cast<int32_t>(end);
    size_ = std::max(size_, position_);
    return n;
  }
  // A seek past the end grows the stream with zero bytes, so no byte left
  // over from before a Reset shows through.
  bool Seek(int64_t p) override {
    if (p < 0 || p > kMaxGrowableBytes) return false;
    if (p > size_) {
      memory_->ExtendTo(p);
      std::memset(memory_->Data() + size_, 0, static_cast<size_t>(p - size_));
      size_ = static_cast<int32_t>(p);
    }
    position_ = static_cast<int32_t>(p);
    return true;
  }
  int64_t Position() override { return position_; }
  int64_t StreamSize() override { return size_; }
  int32_t BlobSize() override { return size_; }
  uint8_t* Data() override { return memory_->Data(); }
  // Only the counters go back to 0; the memory stays and is used again by later writes.
  void Reset() override { position_ = size_ = 0; }
  // Lets a caller write straight into the stream's memory: it gets a pointer to the current
  // position and the bytes free from there, then reports the bytes really written through Commit.
  // Nothing counts as content until then. With n of 0 or less it offers the room that is already
  // there.
  uint8_t* WriteRoom(int64_t n, int64_t* room) override {
    const int64_t end = static_cast<int64_t>(position_) + (n > 0 ? n : 0);
    if (end > memory_->Capacity()) memory_->ExtendTo(end);  // throws past the limit
    *room = std::min(memory_->Capacity(), kMaxGrowableBytes) - position_;
    return memory_->Data() + position_;
  }
  // Takes in bytes placed through WriteRoom. The caller keeps n within the room it was given; the
  // memory is not extended here.
  void Commit(int64_t n) override {
    if (n <= 0) return;
    position_ = static_cast<int32_t>(position_ + n);
    size_ = std::max(size_, position_);
  }

 private:
  int32_t available(int32_t n) const {
    if (n <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(n, size_ - position_));
  }

  CountedPtr<vMemory> memory_;
  int32_t position_ = 0;
  int32_t size_ = 0;
};

// Works on memory of the caller, which it neither frees nor grows, so that memory must outlive the
// stream. highWater_ starts at the full length, so Size() reports the whole area even before a
// write.
class bStreamMem : public bStream {
 public:
  bStreamMem(void* data, int32_t n)
      : data_(static_cast<uint8_t*>(data)), highWater_(std::max(n, 0)), capacity_(std::max(n, 0)) {}

  int32_t Peek(void* buffer, int32_t n) override {
    int32_t k = available(n);
    if (k > 0) std::memcpy(buffer, data_ + position_, static_cast<size_t>(k));
    return k;
  }
  int32_t Read(void* buffer, int32_t n) override {
    int32_t k = Peek(buffer, n);
    advance(k);
    return k;
  }
  // Writes what fits and returns that count: with 10 bytes in all and the position at 8, a write
  // of 5 copies 2 and returns 2.
  int32_t Write(const void* buffer, int32_t n) override {
    int32_t k = available(n);
    if (k > 0) std::memcpy(data_ + position_, buffer, static_cast<size_t>(k));
    advance(k);
    return k;
  }
  bool Seek(int64_t p) override {
    if (p < 0) return false;
    // A target past the end leaves the position at the end and returns false: with a capacity of
    // 10, Seek(15) stops at 10.
    position_ = static_cast<int32_t>(std::min<int64_t>(p, capacity_));
    highWater_ = std::max(highWater_, position_);
    return position_ == p;
  }
  int64_t Position() override { return position_; }
  int64_t Size() override { return highWater_; }

 private:
  int32_t available(int32_t n) const {
    if (n <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(n, capacity_ - position_));
  }
  void advance(int32_t k) {
    position_ = std::min(capacity_, position_ + k);
    highWater_ = std::max(highWater_, position_);
  }

  uint8_t* data_;
  int32_t position_ = 0;
  int32_t highWater_;
  int32_t capacity_;
};

// Stores nothing and only counts, so running the same writes through it first tells how many bytes
// they need. Its counters are 64 bits wide and have no upper limit as the growable stream has.
class bStreamSizer : public bStream {
 public:
  int32_t Peek(void*, int32_t) override { return 0; }
  int32_t Read(void*, int32_t) override { return 0; }
  // The buffer is not looked at, so it may be null.
  int32_t Write(const void*, int32_t n) override {
    if (n <= 0) return 0;
    position_ += n;
    size_ = std::max(size_, position_);
    return n;
  }
  bool Seek(int64_t p) override {
    if (p < 0) return false;
    position_ = p;
    // A seek past the end counts as growth, as it does in the growable stream.
    size_ = std::max(size_, position_);
    return true;
  }
  int64_t Position() override { return position_; }
  int64_t Size() override { return size_; }

 private:
  int64_t position_ = 0;
  int64_t size_ = 0;
};

}  // namespace

bStream* newbStreamSizer() { return new (std::nothrow) bStreamSizer; }

bStreamPlus* newbStreamPlusMem() { return new (std::nothrow) bStreamPlusImpl; }

bStreamPlus* newbStreamPlus(const void* bytes, int32_t n) {
  auto* s = new (std::nothrow) bStreamPlusImpl;
  if (s == nullptr) return nullptr;
  if (n > 0) {
    s->Write(bytes, n);
    // Back to the start, so that the first Read gives the first of the copied bytes.
    s->Seek(0);
  }
  return s;
}

bStream* newbStreamMemA(void* bytes, int32_t n) { return new (std::nothrow) bStreamMem(bytes, n); }
bStream* newbStreamMemB(void* bytes, int32_t n) { return new (std::nothrow) bStreamMem(bytes, n); }
