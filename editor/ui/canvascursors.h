// The cursors of the program canvas's insert mode: each block type that can
// be added by pointing has a cursor resource of its own.
#pragma once

#include <cstdint>

// The cursor resource of a block type; 0 for types without one.
int32_t insertionCursorId(int32_t blockType);

// Puts the canvas's own pictures under the insertion cursor ids that the
// program's resources do not already hold (once; needs the application).
void registerInsertionCursors();
