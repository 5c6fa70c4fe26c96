// The tagged-record stream. Every record is a 12-byte header {i32 tag,
// i32 version, i32 body length}, little-endian, followed by its body; child
// records nest inside a parent's body. Writers gather the bytes of a whole
// tree in the top record's staging buffer, which goes to the stream as it
// fills; a length learnt at closing is patched in that buffer while the
// header is still there, else in the stream. Readers never read past the
// record they hold, and a field that is not there keeps the caller's value.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/bytes.h"

constexpr int kRecordHeaderSize = 12;

class pStreamWriter;

// The free room of a tree's staging buffer: a field of any record of the
// tree lands there with one bounds check and a copy.
struct pStreamStage {
  uint8_t* next = nullptr;
  uint8_t* end = nullptr;
};

class pStreamW {
 public:
  // A top record's closing may pass on a stream's failure to grow (the
  // stream's last bytes leave then); after one failure the tree writes
  // nothing more, so unwinding never meets a second.
  virtual ~pStreamW() noexcept(false) = default;
  virtual int64_t Size() = 0;  // body bytes written so far
  int32_t Write(const void* bytes, int32_t n) {
    if (stage_ != nullptr && n > 0 && stage_->end - stage_->next >= n) {
      std::memcpy(stage_->next, bytes, static_cast<size_t>(n));
      stage_->next += n;
      return n;
    }
    return WriteOutside(bytes, n);
  }
  // Overwrites 12 header bytes at a body offset of this record.
  virtual void WriteHeaderAt(const uint8_t* header, int64_t offset) = 0;
  // Writes this record's header again with the current length.
  virtual void Flush() = 0;

  int32_t PutString(const char* text);
  int32_t PutLong(int32_t v) { return PutInt(v); }
  int32_t PutInt(int32_t v) { return PutUInt(static_cast<uint32_t>(v)); }
  int32_t PutUInt(uint32_t v) {
    uint8_t b[4];
    storeLE32(b, v);
    return Write(b, 4);
  }
  int32_t PutUShort(int32_t v) {
    uint8_t b[2];
    storeLE16(b, static_cast<uint16_t>(v));
    return Write(b, 2);
  }
  int32_t PutInt64(int64_t v) { return PutUInt64(static_cast<uint64_t>(v)); }
  int32_t PutFloat(float v) { return PutUInt(floatBits(v)); }
  int32_t PutDouble(double v) { return PutUInt64(doubleBits(v)); }
  int32_t PutByte(int32_t v) {
    const uint8_t b = static_cast<uint8_t>(v);
    return Write(&b, 1);
  }
  int32_t PutUInt64(uint64_t v) {
    uint8_t b[8];
    storeLE64(b, v);
    return Write(b, 8);
  }
  int32_t PutTwoInts(int32_t a, int32_t b) { return PutInt(a) + PutInt(b); }
  int32_t PutBlob(Blob* blob);

  // Room for a run of n bytes at the tree's end (pstreamrun.h), or null
  // when none can be made; EndRun takes the run's bytes up to end.
  uint8_t* RunRoom(int32_t n) {
    if (stage_ != nullptr && stage_->end - stage_->next >= n) return stage_->next;
    return moreRunRoom(n);
  }
  void EndRun(uint8_t* end) { stage_->next = end; }

 protected:
  // A write the staging buffer has no room for (or no buffer at all).
  virtual int32_t WriteOutside(const void* bytes, int32_t n) = 0;
  uint8_t* moreRunRoom(int32_t n);
  void encodeHeader(uint8_t* out) const {
    storeLE32(out, static_cast<uint32_t>(tag_));
    storeLE32(out + 4, static_cast<uint32_t>(version_));
    storeLE32(out + 8, static_cast<uint32_t>(bodySize_));
  }

  int32_t tag_ = 0;
  int32_t version_ = 0;
  int32_t bodySize_ = 0;
  int64_t headerPos_ = 0;
  // Every record of a tree writes into its top-level record, so a field
  // costs the same at any depth; a record's body starts at bodyStart_ of
  // the top record's body. Both null while the top record is not open.
  pStreamWriter* root_ = nullptr;
  pStreamStage* stage_ = nullptr;
  int64_t bodyStart_ = 0;
  static pStreamWriter* rootOf(const pStreamW& record) { return record.root_; }
};

// A child record in its parent's body; closing (destructor or Flush)
// patches its length. Children close before their parent is written again.
// A definition is hundreds of thousands of small records: opening and
// closing one are inline, a header written and a length patched in place.
class pStreamWChild : public pStreamW {
 public:
  inline pStreamWChild(pStreamW& parent, int32_t tag, int32_t version);
  ~pStreamWChild() override { close(); }
  pStreamWChild(const pStreamWChild&) = delete;
  pStreamWChild& operator=(const pStreamWChild&) = delete;

  int64_t Size() override;
  void WriteHeaderAt(const uint8_t* header, int64_t offset) override;
  void Flush() override { close(); }

 protected:
  int32_t WriteOutside(const void* bytes, int32_t n) override;

 private:
  inline void close();
  uint8_t* header_ = nullptr;  // where the header was staged, while roomMoves_ holds
  uint32_t roomMoves_ = 0;
};

// A top-level record at a stream's position. An unopened writer writes
// nothing; Begin opens it later. Its bytes reach the stream at the latest
// when it closes (destructor or Flush).
class pStreamWriter : public pStreamW {
 public:
  pStreamWriter() = default;
  pStreamWriter(bStream* stream, int32_t tag, int32_t version) { Begin(stream, tag, version); }
  ~pStreamWriter() override { Flush(); }
  pStreamWriter(const pStreamWriter&) = delete;
  pStreamWriter& operator=(const pStreamWriter&) = delete;

  void Begin(bStream* stream, int32_t tag, int32_t version);
  int64_t Size() override { return stagedFrom_ + (room_.next - base_); }
  void WriteHeaderAt(const uint8_t* header, int64_t offset) override;
  void Flush() override;
  // As WriteHeaderAt, inline while the header is still in memory.
  void PatchHeader(const uint8_t* header, int64_t offset) {
    if (offset >= (direct_ ? 0 : stagedFrom_) && offset + kRecordHeaderSize <= Size()) {
      std::memcpy(base_ + (offset - stagedFrom_), header, kRecordHeaderSize);
      return;
    }
    pStreamWriter::WriteHeaderAt(header, offset);
  }

  // The staging buffer starts small, for the many small records, and
  // doubles at each refill up to its most, which big images reuse.
  static constexpr int64_t kFirstStage = 4096;
  static constexpr int64_t kMostStage = 1024 * 1024;

 protected:
  int32_t WriteOutside(const void* bytes, int32_t n) override;

 private:
  friend class pStreamWChild;
  friend class pStreamW;  // room for runs
  void drain();
  void fail();
  bool makeRoom(int64_t n);

  // A stream over memory lends its own (direct_): fields land where they
  // stay, and a length learnt at closing is patched there. Otherwise they
  // are staged in buffer_ and go to the stream as it fills.
  bool openRoom(int64_t n);
  bStream* stream_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t capacity_ = 0;
  pStreamStage room_;
  uint8_t* base_ = nullptr;  // where body offset stagedFrom_ is staged or lent
  bool direct_ = false;
  int64_t stagedFrom_ = 0;  // body offset of base_; bytes before it are in the stream
  // Moves on whenever staged bytes leave or the room moves: a child's
  // header written under the same count is still where it was written.
  uint32_t roomMoves_ = 0;
};

// A child's body is the bytes the top record gained since the child's own
// header: children close before their parent is written again.
pStreamWChild::pStreamWChild(pStreamW& parent, int32_t tag, int32_t version) {
  tag_ = tag;
  version_ = version;
  root_ = rootOf(parent);
  if (root_ == nullptr) return;  // under an unopened writer: nothing is written
  stage_ = &root_->room_;
  // The header's fields are stored where they stay: a header built aside
  // and copied would be read back before its stores have landed.
  uint8_t* at = RunRoom(kRecordHeaderSize);
  if (at != nullptr) {
    bodyStart_ = root_->stagedFrom_ + (at - root_->base_) + kRecordHeaderSize;
    encodeHeader(at);
    EndRun(at + kRecordHeaderSize);
    header_ = at;
    roomMoves_ = root_->roomMoves_;
    return;
  }
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  Write(header, kRecordHeaderSize);
  bodyStart_ = root_->pStreamWriter::Size();
}

// Most children close with their header still where it was staged: only
// its length is stored there.
void pStreamWChild::close() {
  if (root_ == nullptr) return;
  if (header_ != nullptr && roomMoves_ == root_->roomMoves_) {
    storeLE32(header_ + 8, static_cast<uint32_t>(stage_->next - header_ - kRecordHeaderSize));
    return;
  }
  bodySize_ = static_cast<int32_t>(root_->pStreamWriter::Size() - bodyStart_);
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  root_->PatchHeader(header, bodyStart_ - kRecordHeaderSize);
}

// Fixed-layout status replies (weather conditions and forecast).
struct StatRecordA {
  uint8_t valid = 0;
  uint32_t word = 0;
  int32_t values[5] = {};
  double number = 0;
};
struct StatRecordB {
  uint8_t valid = 0;
  int32_t first = 0;
  int32_t second = 0;
  uint32_t word = 0;
  double number = 0;
};

class pStreamR {
 public:
  pStreamR() = default;                    // the empty record
  explicit pStreamR(bStream* stream) { Load(stream); }
  explicit pStreamR(Blob* blob) { Load(blob); }
  // A growable stream is read as a stream, from its position.
  explicit pStreamR(bStreamPlus* stream) { Load(static_cast<bStream*>(stream)); }
  explicit pStreamR(pStreamR& parent);     // the child at the parent's position
  pStreamR(const pStreamR&) = delete;
  pStreamR& operator=(const pStreamR&) = delete;

  // Loads the next record of a stream (owned copy) or views a blob's record.
  void Load(bStream* stream);
  void Load(Blob* blob);
  void Load(bStreamPlus* stream) { Load(static_cast<bStream*>(stream)); }

  int32_t Tag() const { return tag_; }
  int32_t Version() const { return version_; }
  int32_t Length() const { return length_; }
  int32_t Remaining() const { return length_ - position_; }
  bool IsEmpty() const { return body_ == nullptr; }

  int32_t ReadBytes(void* buffer, int32_t n);
  int32_t ReadChar(char& v) { return ReadBytes(&v, 1); }
  int32_t ReadChar(uint8_t& v) { return ReadBytes(&v, 1); }
  int32_t ReadBool(bool& v);
  int32_t ReadShort(int16_t& v);
  int32_t ReadUShort(uint16_t& v);
  int32_t ReadInt(int32_t& v);
  int32_t ReadUInt(uint32_t& v);
  int32_t ReadFloat(float& v);
  int32_t ReadInt64(int64_t& v);
  int32_t ReadUInt64(uint64_t& v);
  int32_t ReadDouble(double& v);
  // Reads a stored string into a buffer of size bytes, cut to fit and always
  // terminated; the position moves past the whole stored string.
  int32_t ReadString(char* buffer, int32_t size);
  int32_t ReadBlob(CountedPtr<Blob>& out);
  // Moves on by up to n bytes (never past the end); returns the bytes skipped.
  int32_t Skip(int32_t n);
  const uint8_t* Cursor() const { return body_ ? body_ + position_ : nullptr; }

 private:
  void makeEmpty();
  bool view(const uint8_t* record, int64_t available);

  std::unique_ptr<uint8_t[]> buffer_;
  const uint8_t* body_ = nullptr;
  int32_t tag_ = 0;
  int32_t version_ = 0;
  int32_t length_ = 0;
  int32_t position_ = 0;
};

int32_t loadStatRecordA(pStreamR& reader, StatRecordA& out);
int32_t loadStatRecordB(pStreamR& reader, StatRecordB& out);
