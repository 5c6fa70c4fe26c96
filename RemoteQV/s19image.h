// Motorola S-record firmware files of network controllers: the bytes of
// the data records laid out from the first record's address, gaps filled
// with zeros, the length brought up to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct S19Image {
  std::vector<uint8_t> bytes;  // length a multiple of 4
  uint32_t loadAddress = 0;    // address of the first data record
  uint64_t startAddress = 0;   // of an S7 or S8 record
  bool hasStart = false;
  uint32_t sum = 0;            // the image as big-endian 32-bit words, summed
};

enum class S19Result {
  kOk,
  kNothing,     // no file, no data, a record below the last end or too far on
  kBadChecksum  // a record whose checksum does not match (or is no hex)
};

// Reads the file at path. kBadChecksum gives the 1-based line of the
// record in badLine.
S19Result readS19Image(const char* path, S19Image& out, int32_t& badLine);
// The same over file bytes already in memory.
S19Result parseS19Image(const char* text, size_t size, S19Image& out, int32_t& badLine);
