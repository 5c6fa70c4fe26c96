// What the program canvas's information bubble says over a block.
#pragma once

#include <cstdint>
#include <string>

class ProqvBlock;

// "Reg #: <register>" over the register quadrant (part 1), the block's
// description, at most 1023 characters, over the description quadrant (2).
std::string hoverBubbleText(ProqvBlock* block, int32_t part);
// The bubble's palette colour: 8 for a digital block, 5 for an analog one.
int hoverBubbleColour(ProqvBlock* block);
