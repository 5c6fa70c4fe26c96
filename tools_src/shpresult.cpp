/*
 * Wraps the outcome of a receive as an SHPResult. The complete kind takes over the frame's block,
 * so its data pointer lasts as long as the result; the error kind keeps a code and its own copy of
 * the text. Both factories return null when memory runs out.
 */
#include <cstdio>
#include <new>
#include <utility>

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"
#include "tools_src/shpresult.h"

namespace {

class SHPTransResultComplete : public SHPResult {
 public:
  explicit SHPTransResultComplete(SHPBuffer&& frame) : frame_(std::move(frame)) {}
  bool IsValid() const { return frame_.IsValid(); }
  uint8_t* Data() override { return const_cast<uint8_t*>(frame_.Payload()); }
  int32_t Size() override { return frame_.Capacity(); }
  uint32_t GetType() override { return frame_.Type(); }
  int32_t GetLength() override { return frame_.Capacity(); }
  int32_t GetState() override { return kSHPComplete; }
  const char* GetErrorText() override { return ""; }

 private:
  SHPBuffer frame_;  // header and payload, the frame's own block
};

class SHPTransResultError : public SHPResult {
 public:
  SHPTransResultError(int32_t code, const char* text) : code_(code) {
    copyString(errorText_, text, sizeof errorText_);
  }
  uint8_t* Data() override { return nullptr; }
  int32_t Size() override { return 0; }
  uint32_t GetType() override { return 0; }
  int32_t GetLength() override { return 0; }
  int32_t GetState() override { return code_; }
  const char* GetErrorText() override { return errorText_; }

 private:
  char errorText_[1024];
  int32_t code_;
};

}  // namespace

SHPResult* newSHPTransResultError(int32_t code, const char* text) {
  return new (std::nothrow) SHPTransResultError(code, text);
}

SHPResult* newSHPTransResultComplete(SHPBuffer&& frame) {
  auto* r = new (std::nothrow) SHPTransResultComplete(std::move(frame));
  // A frame without a block is refused here, after the move. If the allocation itself failed, no
  // constructor ran and the caller's frame still holds its block.
  if (r != nullptr && !r->IsValid()) {
    delete r;
    return nullptr;
  }
  return r;
}
