// Device rules every program shares: which typed texts are addresses a
// device may take, and whether a HEX file's name suits a model.
#pragma once

#include <cstdint>

#include "qvtoolslib/fieldcheck.h"

// A Modbus unit address a device may take: 0 is the broadcast, above 247
// are reserved (kMinDeviceAddress..kMaxDeviceAddress of the tools, whose
// address lists take the same range).
bool isDeviceAddress(int32_t address);

// The address a typed text names, or -1 when the text is no whole decimal
// number in 1..247 (an empty or part-typed text, a broadcast, a blank, a
// sign, letters).
int32_t deviceAddressOfText(const char* text);

// Whether a HEX file's name holds a model's HEX search text, in any case;
// every name holds an empty search text. The caller decides which part of
// the file's path is its name.
bool hexNameHoldsSearch(const char* name, const char* search);
