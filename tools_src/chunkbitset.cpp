/*
 * Keeps a set of numbered bits in a linked list of chunks, which wordOf walks and lengthens for
 * both Set and Test.
 */
#include "qvtoolslib/chunkbitset.h"

#include <new>

ChunkBitSet::~ChunkBitSet() {
  // The first chunk is a member of the set, so only the ones after it are deleted.
  Chunk* c = first_.next;
  while (c != nullptr) {
    Chunk* next = c->next;
    delete c;
    c = next;
  }
}

uint32_t* ChunkBitSet::wordOf(int32_t bit) {
  int32_t word = bit / 32;
  int32_t chunk = word / kChunkWords;
  Chunk* c = &first_;
  for (int32_t i = 0; i < chunk; ++i) {
    if (c->next == nullptr) {
      c->next = new (std::nothrow) Chunk();
      if (c->next == nullptr) return nullptr;
      words_ += kChunkWords;
    }
    c = c->next;
  }
  return &c->words[word % kChunkWords];
}

void ChunkBitSet::Set(int32_t bit) {
  if (bit < 0) return;
  if (uint32_t* w = wordOf(bit)) *w |= 1u << (bit % 32);
}

bool ChunkBitSet::Test(int32_t bit) {
  if (bit < 0) return false;
  // Asking for a high bit also adds the chunks up to it; if one cannot be allocated, the bit reads
  // as not set.
  uint32_t* w = wordOf(bit);
  return w != nullptr && (*w & (1u << (bit % 32))) != 0;
}
