#include "editor/blkpastebuffer.h"

#include <new>

#include "model/fncblkdef.h"

CountedPtr<BlkPasteBuffer> g_blkPasteBuffer;

namespace {

class BlkPasteBufferImpl : public BlkPasteBuffer {
 public:
  void Put(std::vector<FncBlkDef*> blocks) override {
    blocks_.clear();
    for (FncBlkDef* b : blocks) {
      // The copy shares nothing with the block, so later edits of the
      // block do not reach what is pasted.
      CountedPtr<FncBlkDef> copy(copyBlockDef(b));
      if (copy.isSet()) blocks_.push_back(copy);
    }
  }
  void Get(std::vector<CountedPtr<FncBlkDef>>& out) override { out = blocks_; }
  bool HasContents() override { return !blocks_.empty(); }

 private:
  std::vector<CountedPtr<FncBlkDef>> blocks_;
};

}  // namespace

void makeBlkPasteBuffer() {
  g_blkPasteBuffer = CountedPtr<BlkPasteBuffer>(new (std::nothrow) BlkPasteBufferImpl());
}
