// Private to the tools library: the complete kind of SHPResult.
#pragma once

#include "qvtoolslib/shpframe.h"
#include "qvtoolslib/shpsocket.h"

// A result holding its own copy of the frame; null when memory runs out.
SHPResult* newSHPTransResultComplete(const SHPFrame& frame);
