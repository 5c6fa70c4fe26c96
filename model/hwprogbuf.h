// HwProgBuf: the read-only view of one compiled controller program image -
// its bytes, the device type and format it was built for, its stamp and the
// password it carries - with page access for the upload and record 3005.
// HwProgBufImpl holds an image that was not compiled here.
#pragma once

#include <cstdint>
#include <memory>

class bStream;
class pStreamW;

constexpr int32_t kProgBufRecordTag = 3005;
constexpr int32_t kProgBufRecordVersion = 100;
constexpr int32_t kProgBufMaxSize = 1000000;
constexpr int32_t kProgPageSize = 64;

class HwProgBuf {
 public:
  virtual ~HwProgBuf() = default;
  virtual const uint8_t* data() = 0;
  // Image length in bytes (exact, not rounded).
  virtual int32_t size() = 0;
  virtual int32_t deviceType() = 0;
  virtual int32_t formatNumber() = 0;
  // The eight stamp bytes of the identification record, little-endian.
  virtual uint64_t getStamp() = 0;
  // At most 8 characters, NUL-terminated.
  virtual const char* password() = 0;

  // Record 3005 version 100: i32 size, then the image bytes.
  void save(pStreamW& parent);

  // 64-byte pages; the last one may be shorter. A page outside the image
  // has no data and length 0.
  int32_t pageCount();
  const uint8_t* pageData(int32_t n);
  int32_t pageLength(int32_t n);
};

class HwProgBufImpl : public HwProgBuf {
 public:
  HwProgBufImpl() = default;
  HwProgBufImpl(const HwProgBufImpl&) = delete;
  HwProgBufImpl& operator=(const HwProgBufImpl&) = delete;

  // Copies 1..1,000,000 bytes and parses them; other lengths stay empty.
  void loadBytes(const void* bytes, int32_t length);
  // Reads record 3005 at the stream's position; anything else stays empty.
  void loadRecord(bStream* stream);

  const uint8_t* data() override { return data_.get(); }
  int32_t size() override { return size_; }
  int32_t deviceType() override { return deviceType_; }
  int32_t formatNumber() override { return formatNumber_; }
  uint64_t getStamp() override { return stamp_; }
  const char* password() override { return password_; }

 private:
  void parse();

  std::unique_ptr<uint8_t[]> data_;
  int32_t size_ = 0;
  int32_t deviceType_ = 0;
  int32_t formatNumber_ = 0;
  uint64_t stamp_ = 0;
  char password_[9] = {};
};

// True when the bytes are a whole program image as the compilers write it:
// the header and the identification record are there, the input table (the
// last section) ends exactly at the last byte, and the header's rounded
// length is the length rounded up to 128. A cut or padded image fails.
bool progImageIsWhole(const uint8_t* bytes, int32_t size);

// Null only when memory runs out.
HwProgBufImpl* newHwProgBufImpl(const void* bytes, int32_t length);
HwProgBufImpl* newHwProgBufImplFromStream(bStream* stream);
