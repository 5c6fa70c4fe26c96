// The non-volatile list of a device: a title (when it was saved) and the
// names and values its blocks keep across power cycles, stored and sent as
// one record 2004 version 100 {char title[64]; i32 count; count x {char
// name[64]; f32 value}}.
#pragma once

#include <cstdint>
#include <memory>

constexpr int32_t kNVListTag = 2004;
constexpr int32_t kNVListVersion = 100;
constexpr int32_t kNVTextSize = 64;
constexpr int32_t kNVEntrySize = kNVTextSize + 4;
// A count above this reads as an empty list (no device keeps that many).
constexpr int32_t kNVMostEntries = 65535;

struct NVEntry {
  char name[kNVTextSize] = {};
  float value = 0.0f;
};

class NonVolatileWriter {
 public:
  virtual ~NonVolatileWriter() = default;
  // The title: the local date and time now ("5-Mar-17 02:30:05 PM").
  virtual void SetTimeStamp() = 0;
  // Appends an entry (the name cut to 63 characters); the new count.
  virtual int32_t Add(const char* name, float value) = 0;
  // The whole record, header and body, and its length.
  virtual std::unique_ptr<uint8_t[]> Save(int32_t& length) = 0;
};

class NonVolatileReader {
 public:
  virtual ~NonVolatileReader() = default;
  virtual const char* GetTitle() = 0;
  virtual int32_t GetCount() = 0;
  // Null when the index is out of range.
  virtual const NVEntry* GetEntry(int32_t index) = 0;
  // 0 when the index is out of range.
  virtual float GetValue(int32_t index) = 0;
};

// A writer whose title is already set.
NonVolatileWriter* CreateNonVolatileWriter();
// A reader of the record in the bytes; an empty list for no bytes, a
// foreign record or a count that cannot be meant.
NonVolatileReader* CreateNonVolatileReader(const uint8_t* bytes, int32_t length);
