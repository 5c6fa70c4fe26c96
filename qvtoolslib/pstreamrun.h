// A run of fields and small child records written through a cursor of its
// own. The caller names the most bytes the run can take; room for them is
// made once in the tree's staging buffer, and each field is then a store
// and a step of a cursor the compiler keeps in a register. (A field written
// through the record writer reloads the tree's shared staging pointer,
// which every byte stored may alias.) A definition is tens of thousands of
// blocks of small records: their common part goes through runs.
//
// While a run is open nothing else is written to its tree. A run that no
// room can be made for (an unopened writer, a run bigger than the staging
// buffer) gathers its bytes aside and hands them to the writer at its end.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "qvtoolslib/bytes.h"
#include "qvtoolslib/pstream.h"

class pStreamRun {
 public:
  pStreamRun(pStreamW& w, int32_t most) : w_(w) {
    at_ = w.RunRoom(most);
    if (at_ == nullptr) {
      aside_.reset(new uint8_t[static_cast<size_t>(most > 0 ? most : 1)]);
      at_ = aside_.get();
    }
    start_ = at_;
    end_ = at_ + most;
  }
  // Handing bytes gathered aside to the writer may pass on its stream's
  // failure, as any write of the writer's does.
  ~pStreamRun() noexcept(false) {
    assert(at_ <= end_);
    if (aside_)
      w_.Write(aside_.get(), static_cast<int32_t>(at_ - start_));
    else
      w_.EndRun(at_);
  }
  pStreamRun(const pStreamRun&) = delete;
  pStreamRun& operator=(const pStreamRun&) = delete;

  void Write(const void* bytes, int32_t n) {
    if (n <= 0) return;
    std::memcpy(at_, bytes, static_cast<size_t>(n));
    at_ += n;
  }
  void PutInt(int32_t v) { PutUInt(static_cast<uint32_t>(v)); }
  void PutUInt(uint32_t v) {
    storeLE32(at_, v);
    at_ += 4;
  }
  void PutUInt64(uint64_t v) {
    storeLE64(at_, v);
    at_ += 8;
  }
  void PutFloat(float v) { PutUInt(floatBits(v)); }
  void PutByte(int32_t v) { *at_++ = static_cast<uint8_t>(v); }

  // A child record in the run: its header now, its length when it closes.
  // Fields between are written through the run.
  class Child {
   public:
    Child(pStreamRun& run, int32_t tag, int32_t version) : run_(run), header_(run.at_) {
      run.PutInt(tag);
      run.PutInt(version);
      run.PutInt(0);
    }
    ~Child() { storeLE32(header_ + 8, static_cast<uint32_t>(run_.at_ - header_ - kRecordHeaderSize)); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

   private:
    pStreamRun& run_;
    uint8_t* header_;
  };

 private:
  pStreamW& w_;
  uint8_t* at_ = nullptr;
  uint8_t* start_ = nullptr;
  uint8_t* end_ = nullptr;  // checked in debug builds
  std::unique_ptr<uint8_t[]> aside_;
};
