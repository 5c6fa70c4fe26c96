#include "qvtoolslib/recievebuffer.h"

#include <cstdarg>
#include <cstdio>

FrameAssembler::FrameAssembler(const FrameFormat& format) : format_(&format) { errorText_[0] = '\0'; }

// The copy takes the position in the frame, not the storage (the protocol
// class copies its bytes and points frame_ at them) nor the error text.
FrameAssembler::FrameAssembler(const FrameAssembler& other)
    : RecieveBuffer(other),
      format_(other.format_),
      count_(other.count_),
      frameSize_(other.frameSize_),
      state_(other.state_) {
  errorText_[0] = '\0';
}

FrameAssembler& FrameAssembler::operator=(const FrameAssembler& other) {
  format_ = other.format_;
  count_ = other.count_;
  frameSize_ = other.frameSize_;
  state_ = other.state_;
  return *this;
}

void FrameAssembler::Reset() {
  state_ = RecieveState::kEmpty;
  count_ = 0;
}

int32_t FrameAssembler::BytesWanted() {
  switch (state_) {
    case RecieveState::kEmpty: return format_->headerSize;
    case RecieveState::kHeader: return format_->headerSize - count_;
    case RecieveState::kBody: return frameSize_ - count_;
    case RecieveState::kComplete: break;
  }
  return 0;
}

bool FrameAssembler::Add(int32_t n) {
  if (state_ == RecieveState::kComplete) {
    setError("Attempt to add data to completed buffer.");
    return false;
  }
  if (frame_ == nullptr) {
    setError("Undefined buffer state.");
    return false;
  }
  // The caller stored n bytes at WritePosition; more than wanted would
  // already lie past the frame in progress.
  if (n < 0 || n > BytesWanted()) {
    setError("Receive count %d out of range.", n);
    return false;
  }
  if (state_ == RecieveState::kBody) {
    count_ += n;
    if (count_ == frameSize_) state_ = RecieveState::kComplete;
    return true;
  }
  count_ = state_ == RecieveState::kEmpty ? n : count_ + n;
  if (count_ == format_->headerSize) return checkHeader();
  state_ = RecieveState::kHeader;
  return true;
}

// The header is checked once all of it is in.
bool FrameAssembler::checkHeader() {
  if (!format_->checkHeader(frame_, errorText_, sizeof errorText_)) return false;
  return acceptBody(format_->bodyLength(frame_));
}

bool FrameAssembler::acceptBody(int32_t bodyLength) {
  enterBody(bodyLength);
  return true;
}

void FrameAssembler::enterBody(int32_t bodyLength) {
  frameSize_ = format_->headerSize + bodyLength;
  state_ = bodyLength > 0 ? RecieveState::kBody : RecieveState::kComplete;
}

void FrameAssembler::complete(int32_t count) {
  count_ = count;
  frameSize_ = count;
  state_ = RecieveState::kComplete;
}

void FrameAssembler::setError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(errorText_, sizeof errorText_, format, args);
  va_end(args);
}
