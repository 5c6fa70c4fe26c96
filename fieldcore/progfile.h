// The device program as the workbench exports it ("_PROG.txt"): hexadecimal
// text, a run of bytes a line. It is read strictly: a line that is not
// blank must be an even number of hexadecimal digits, a program larger
// than the devices' 32,768-byte limit is refused whole, never cut, and the
// bytes must be a whole image (its header's counts and sections agree with
// its length), so a file cut at a line is refused, not sent shorter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kQvProgramMaxBytes = 32768;

enum class ProgFileStatus { kOk, kCantOpen, kBadLine, kBlank, kTooLarge, kIncomplete };

// True when the text holds nothing but blanks, commas, tabs, line feeds and
// carriage returns (a null text too).
bool isSeparatorsOnly(const char* text);

ProgFileStatus readProgramFile(const char* path, std::vector<uint8_t>& image);

// The error text of a status for the file. A blank file is "Blank QV
// program file %s" to the uploader and unreadable to the non-volatile write.
std::string progFileErrorText(ProgFileStatus status, const char* path, bool blankIsUnreadable);
