// RecieveBuffer: a receive-frame assembler driven by the TCP socket's
// receive loop. The loop asks how many bytes the frame still wants, reads at
// most that many into WritePosition and accounts for them with Add, so a
// read never crosses into the next frame.
#pragma once

#include <cstddef>
#include <cstdint>

class RecieveBuffer {
 public:
  virtual ~RecieveBuffer() = default;
  // Forgets the partial frame (state empty, count 0).
  virtual void Reset() = 0;
  virtual const char* GetErrorText() = 0;
  // A whole frame is present.
  virtual bool IsComplete() = 0;
  // Where the next received bytes go.
  virtual uint8_t* WritePosition() = 0;
  // How many bytes the next read may deliver at most.
  virtual int32_t BytesWanted() = 0;
  // Accounts for n bytes just stored at WritePosition; false on a protocol
  // error (text in GetErrorText). n must lie within 0..BytesWanted().
  virtual bool Add(int32_t n) = 0;
  // Room right after the wanted bytes where a read may store the bytes
  // that follow them, so that a header and its body come in one read; 0
  // when there is none.
  virtual int32_t ReadAheadRoom() { return 0; }
  // How many of the ahead bytes a read stored in that room the frame keeps
  // where they lie once the n bytes at WritePosition are added: the reader
  // adds them next and keeps the rest for the next frame. Asked before
  // those n bytes are added.
  virtual int32_t AheadKept(int32_t n, int32_t ahead) {
    (void)n;
    (void)ahead;
    return 0;
  }
};

// Where an assembler stands in its frame.
enum class RecieveState : int32_t {
  kEmpty = 0,
  kHeader = 1,
  kBody = 2,
  kComplete = 3,
};

constexpr int32_t kRecieveTextSize = 1024;

// What an assembler needs to know of a protocol's framing: a fixed-size
// header, its check, and the count of body bytes it announces.
struct FrameFormat {
  int32_t headerSize;
  // False, with the reason in text (size bytes), for a header to refuse.
  bool (*checkHeader)(const uint8_t* header, char* text, size_t size);
  // Bytes that follow a header that passed its check.
  int32_t (*bodyLength)(const uint8_t* header);
};

// The assembler both the Modbus/TCP and the SHP receive buffers are made
// of: header, check, body, complete. The protocol class keeps the frame's
// bytes and points frame_ at them.
class FrameAssembler : public RecieveBuffer {
 public:
  void Reset() override;
  const char* GetErrorText() override { return errorText_; }
  bool IsComplete() override { return state_ == RecieveState::kComplete; }
  uint8_t* WritePosition() override { return frame_ + count_; }
  int32_t BytesWanted() override;
  bool Add(int32_t n) override;

  int32_t Count() const { return count_; }
  RecieveState State() const { return state_; }

 protected:
  explicit FrameAssembler(const FrameFormat& format);
  FrameAssembler(const FrameAssembler& other);
  FrameAssembler& operator=(const FrameAssembler& other);
  ~FrameAssembler() override = default;

  // Called once a header passed its check: makes room for the body and
  // enters the body (or, without body, completes). A protocol that needs
  // storage or turns a header into something else overrides it.
  virtual bool acceptBody(int32_t bodyLength);
  void enterBody(int32_t bodyLength);
  void complete(int32_t count);
  void setError(const char* format, ...) __attribute__((format(printf, 2, 3)));

  uint8_t* frame_ = nullptr;  // the frame's first byte; null without storage
  char errorText_[kRecieveTextSize];

 private:
  bool checkHeader();

  const FrameFormat* format_;
  int32_t count_ = 0;
  int32_t frameSize_ = 0;  // header and body, known once the header is in
  RecieveState state_ = RecieveState::kEmpty;
};
