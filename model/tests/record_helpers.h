// Test helpers: write child records into a top-level record in memory, and
// read them back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

// The bytes of a top-level record (tag 1, version 1) filled by `fill`.
inline std::vector<uint8_t> recordBytes(const std::function<void(pStreamW&)>& fill) {
  CountedPtr<bStreamPlus> s(newbStreamPlusMem());
  {
    pStreamWriter w(s.get(), 1, 1);
    fill(w);
  }
  const uint8_t* d = s->Data();
  return std::vector<uint8_t>(d, d + s->StreamSize());
}

// Reads a top-level record from bytes and hands its reader to `read`.
inline void readRecord(std::vector<uint8_t> bytes, const std::function<void(pStreamR&)>& read) {
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR r(&blob);
  read(r);
}

inline int32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

// A child record of the given tag and version with raw body bytes.
inline void putRawChild(pStreamW& parent, int32_t tag, int32_t version, const std::vector<uint8_t>& body) {
  pStreamWChild c(parent, tag, version);
  if (!body.empty()) c.Write(body.data(), static_cast<int32_t>(body.size()));
}

inline void appendLE32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
