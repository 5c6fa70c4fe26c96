// ChunkBitSet: a set of non-negative integers kept as bits in 32-bit words,
// in chunks of 32 words chained as the set grows; nothing already held moves.
#pragma once

#include <cstdint>

class ChunkBitSet {
 public:
  ChunkBitSet() = default;
  ~ChunkBitSet();
  ChunkBitSet(const ChunkBitSet&) = delete;
  ChunkBitSet& operator=(const ChunkBitSet&) = delete;

  // Sets the bit; a negative bit is ignored.
  void Set(int32_t bit);
  // True when the bit is set; false for a negative bit. Like Set, it chains
  // the (zeroed) chunks up to the one that would hold the bit.
  bool Test(int32_t bit);
  // The capacity in bits (words x 32).
  int32_t Size() const { return words_ * 32; }

 private:
  static constexpr int32_t kChunkWords = 32;
  struct Chunk {
    uint32_t words[kChunkWords] = {};
    Chunk* next = nullptr;
  };
  // The word holding `bit`, growing the chain as needed; null when memory is short.
  uint32_t* wordOf(int32_t bit);

  Chunk first_;
  int32_t words_ = kChunkWords;
};
