#include <algorithm>
#include <cstring>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"

int32_t pStreamW::PutString(const char* text) {
  if (text == nullptr) text = "";
  int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
  return PutInt(n) + Write(text, n);
}

int32_t pStreamW::PutBlob(Blob* blob) {
  int32_t n = blob != nullptr ? blob->Size() : 0;
  int32_t r = PutInt(n);
  if (n > 0) r += Write(blob->Data(), n);
  return r;
}

int64_t pStreamWChild::Size() { return root_ != nullptr ? root_->pStreamWriter::Size() - bodyStart_ : 0; }

int32_t pStreamWChild::WriteOutside(const void* bytes, int32_t n) {
  return root_ != nullptr ? root_->pStreamWriter::WriteOutside(bytes, n) : 0;
}

void pStreamWChild::WriteHeaderAt(const uint8_t* header, int64_t offset) {
  if (root_ != nullptr) root_->pStreamWriter::WriteHeaderAt(header, bodyStart_ + offset);
}

void pStreamWriter::Begin(bStream* stream, int32_t tag, int32_t version) {
  if (stream_ != nullptr) drain();  // an open record's bytes stay where they were written
  stream_ = stream;
  tag_ = tag;
  version_ = version;
  bodySize_ = 0;
  stagedFrom_ = 0;
  direct_ = false;
  base_ = buffer_.get();
  room_ = pStreamStage{buffer_.get(), buffer_.get() + capacity_};
  ++roomMoves_;
  if (stream_ == nullptr) return;
  root_ = this;
  stage_ = &room_;
  headerPos_ = stream_->Position();
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  stream_->Write(header, kRecordHeaderSize);
  openRoom(kFirstStage);
}

// Borrows the stream's memory for at least n more bytes, when it lends any.
bool pStreamWriter::openRoom(int64_t n) {
  int64_t room = 0;
  uint8_t* at = nullptr;
  try {
    at = stream_->WriteRoom(n, &room);
  } catch (...) {
    fail();
    throw;
  }
  if (at == nullptr || room < n) return false;
  direct_ = true;
  base_ = at;
  room_ = pStreamStage{at, at + room};
  ++roomMoves_;
  return true;
}

// After a failed write to the stream the tree writes nothing more.
void pStreamWriter::fail() {
  stream_ = nullptr;
  buffer_.reset();
  capacity_ = 0;
  direct_ = false;
  base_ = nullptr;
  room_ = pStreamStage{};
  ++roomMoves_;
}

// The staged bytes go to the stream, which is kept at the end of them.
void pStreamWriter::drain() {
  const int64_t used = room_.next - base_;
  if (used <= 0) return;
  ++roomMoves_;
  if (direct_) {
    // The bytes are in place: the stream only takes them on.
    stream_->Commit(used);
    stagedFrom_ += used;
    base_ = room_.next;
    return;
  }
  try {
    stream_->Write(buffer_.get(), static_cast<int32_t>(used));
  } catch (...) {
    fail();
    throw;
  }
  stagedFrom_ += used;
  room_.next = buffer_.get();
}

uint8_t* pStreamW::moreRunRoom(int32_t n) {
  if (root_ == nullptr || !root_->makeRoom(n)) return nullptr;
  return stage_->next;
}

// Makes room for n more bytes in the staging buffer or the stream's lent
// memory; false for bytes as many as the buffer holds.
bool pStreamWriter::makeRoom(int64_t n) {
  if (stream_ == nullptr) return false;
  if (room_.end - room_.next >= n) return true;
  drain();
  if (direct_) {
    // More of the stream's memory (it grows by steps of its own).
    if (openRoom(std::max<int64_t>(n, kFirstStage))) return true;
    direct_ = false;
    base_ = buffer_.get();
    room_ = pStreamStage{buffer_.get(), buffer_.get() + capacity_};
    ++roomMoves_;
  }
  if (capacity_ < kMostStage) {
    capacity_ = capacity_ == 0 ? kFirstStage : capacity_ * 2;
    buffer_.reset(new uint8_t[static_cast<size_t>(capacity_)]);
    base_ = buffer_.get();
    room_ = pStreamStage{buffer_.get(), buffer_.get() + capacity_};
    ++roomMoves_;
  }
  return n < capacity_;
}

int32_t pStreamWriter::WriteOutside(const void* bytes, int32_t n) {
  if (stream_ == nullptr || n <= 0) return 0;
  if (makeRoom(n)) return Write(bytes, n);
  // A run as big as the buffer goes straight on.
  try {
    stream_->Write(bytes, n);
  } catch (...) {
    fail();
    throw;
  }
  stagedFrom_ += n;
  return n;
}

void pStreamWriter::WriteHeaderAt(const uint8_t* header, int64_t offset) {
  if (stream_ == nullptr) return;
  // Lent memory holds every body byte since the record began.
  if (offset >= (direct_ ? 0 : stagedFrom_) && offset + kRecordHeaderSize <= Size()) {
    std::memcpy(base_ + (offset - stagedFrom_), header, kRecordHeaderSize);
    return;
  }
  drain();  // a header partly staged, or past the end
  stream_->Seek(headerPos_ + kRecordHeaderSize + offset);
  stream_->Write(header, kRecordHeaderSize);
  stream_->Seek(headerPos_ + kRecordHeaderSize + stagedFrom_);
}

void pStreamWriter::Flush() {
  if (stream_ == nullptr) return;
  drain();
  bodySize_ = static_cast<int32_t>(stagedFrom_);
  uint8_t header[kRecordHeaderSize];
  encodeHeader(header);
  stream_->Seek(headerPos_);
  stream_->Write(header, kRecordHeaderSize);
  stream_->Seek(headerPos_ + kRecordHeaderSize + stagedFrom_);
}
