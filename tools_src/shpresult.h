// Private to the tools library: the complete kind of SHPResult.
#pragma once

#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"

// A result that takes over the frame's block; null when memory runs out or
// the frame has no block.
SHPResult* newSHPTransResultComplete(SHPBuffer&& frame);
