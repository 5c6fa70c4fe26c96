// The workbench's clipboard for function blocks, independent of the system
// clipboard: Copy puts deep copies of block definitions into it, Paste takes
// them out again, on the same device or another one. One buffer for the
// whole program, made at start-up by makeBlkPasteBuffer.
#pragma once

#include <vector>

#include "qvtoolslib/countedptr.h"

class FncBlkDef;

class BlkPasteBuffer {
 public:
  virtual ~BlkPasteBuffer() = default;
  // Replaces the contents by deep copies of the blocks, in the given order;
  // an empty list empties the buffer.
  virtual void Put(std::vector<FncBlkDef*> blocks) = 0;
  // The held copies themselves, in order: a caller that adds them to a
  // device copies them first.
  virtual void Get(std::vector<CountedPtr<FncBlkDef>>& out) = 0;
  virtual bool HasContents() = 0;
};

// The program's one buffer; empty until makeBlkPasteBuffer.
extern CountedPtr<BlkPasteBuffer> g_blkPasteBuffer;
// Makes an empty buffer and keeps it in g_blkPasteBuffer.
void makeBlkPasteBuffer();
