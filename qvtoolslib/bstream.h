// Byte streams: one small interface over files, a caller's memory and a
// growable in-memory buffer, so that the tagged records work the same on all.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/toolsexception.h"
#include "qvtoolslib/vmemory.h"

class bStream {
 public:
  virtual ~bStream() = default;
  // Memory streams return the bytes copied; file streams return 1 when all
  // n bytes moved, else 0 (compare Position to count bytes).
  virtual int32_t Peek(void* buffer, int32_t n) = 0;
  virtual int32_t Read(void* buffer, int32_t n) = 0;
  virtual int32_t Write(const void* buffer, int32_t n) = 0;
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Size() = 0;
  // A stream over memory lends a writer the memory at its position: at
  // least n bytes (the stream grows to hold them; *room tells how many
  // there are), which become the stream's only with Commit. Null from a
  // stream that has no such memory (files, sizers): the writer then hands
  // its bytes to Write.
  virtual uint8_t* WriteRoom(int64_t n, int64_t* room) {
    (void)n;
    *room = 0;
    return nullptr;
  }
  // The first n bytes of the lent room are written: as Write of them.
  virtual void Commit(int64_t n) { (void)n; }
};

// Resolves the two Size operations of a stream that is also a blob.
class bStreamSizeFace : public bStream {
 public:
  int64_t Size() final { return StreamSize(); }
  virtual int64_t StreamSize() = 0;
};

class BlobSizeFace : public Blob {
 public:
  int32_t Size() final { return BlobSize(); }
  virtual int32_t BlobSize() = 0;
};

// A growable in-memory stream that can be handed on as a Blob of its whole
// contents (Blob size -1 when the contents pass 32 bits).
class bStreamPlus : public bStreamSizeFace, public BlobSizeFace {
 public:
  uint8_t* Data() override = 0;
  virtual void Reset() = 0;
};

bStreamPlus* newbStreamPlusMem();
bStreamPlus* newbStreamPlus(const void* bytes, int32_t n);
// Streams over a caller's n bytes, which the caller keeps alive.
bStream* newbStreamMemA(void* bytes, int32_t n);
bStream* newbStreamMemB(void* bytes, int32_t n);
// A stream that keeps no bytes: its size is what the same writes and seeks
// would give a memory stream (reads give nothing). It sizes an image before
// the image is written once into memory of exactly that size.
bStream* newbStreamSizer();
// Null for a null or blank path, or when the file cannot be opened.
bStream* openbStreamFileWrite(const char* path);
bStream* openbStreamFileRead(const char* path);
// A temporary file, deleted when the stream closes.
bStream* openTempbStreamFile();
