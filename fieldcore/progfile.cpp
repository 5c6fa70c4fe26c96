/*
 * Turns hexadecimal text into a program image and words the reason when that fails.
 * readProgramFile() works line by line: the ends are trimmed, the rest is checked digit by digit,
 * and only then are its bytes appended, so hexToBytes() sees nothing but even runs of digits.
 * Whether the bytes form a whole image can be asked only after the last line. progFileErrorText()
 * turns the resulting status into the message.
 */
#include "fieldcore/progfile.h"

#include <cstring>
#include <fstream>

#include "model/hwprogbuf.h"
#include "qvtoolslib/textutil.h"

namespace {

bool isProgSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

bool isHexDigitChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The line without the separators around it; empty when blank.
std::string trimProgLine(const std::string& line) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && isProgSeparator(line[begin])) ++begin;
  while (end > begin && isProgSeparator(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

}  // namespace

bool isSeparatorsOnly(const char* text) {
  if (text == nullptr) return true;
  for (; *text != '\0'; ++text)
    if (!isProgSeparator(*text)) return false;
  return true;
}

ProgFileStatus readProgramFile(const char* path, std::vector<uint8_t>& image) {
  image.clear();
  if (path == nullptr || *path == '\0') return ProgFileStatus::kCantOpen;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ProgFileStatus::kCantOpen;
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary and getline() drops just the line feed, so the carriage return
    // of a CR LF end goes here. A separator between digits stays and makes the line bad.
    const std::string hex = trimProgLine(line);
    if (hex.empty()) continue;
    if (hex.size() % 2 != 0) return ProgFileStatus::kBadLine;
    for (char c : hex)
      if (!isHexDigitChar(c)) return ProgFileStatus::kBadLine;
    const size_t count = hex.size() / 2;
    // Checked before the image grows: 512 lines of 64 bytes reach 32768 and pass, one byte more
    // does not.
    if (image.size() + count > static_cast<size_t>(kQvProgramMaxBytes)) return ProgFileStatus::kTooLarge;
    const size_t at = image.size();
    image.resize(at + count);
    hexToBytes(image.data() + at, static_cast<int>(count), hex.c_str(), static_cast<int>(hex.size()));
  }
  // getline() stops at the end of the file and at a read error alike; bad() tells the second
  // apart.
  if (in.bad()) return ProgFileStatus::kCantOpen;
  if (image.empty()) return ProgFileStatus::kBlank;
  if (!progImageIsWhole(image.data(), static_cast<int32_t>(image.size()))) {
    image.clear();
    return ProgFileStatus::kIncomplete;
  }
  return ProgFileStatus::kOk;
}

std::string progFileErrorText(ProgFileStatus status, const char* path, bool blankIsUnreadable) {
  const std::string name = path != nullptr ? path : "";
  switch (status) {
    case ProgFileStatus::kOk:
      return "";
    case ProgFileStatus::kBlank:
      // When the caller wants a blank file reported as unreadable, the case leaves the switch for
      // the common text below.
      if (!blankIsUnreadable) return "Blank QV program file " + name;
      break;
    case ProgFileStatus::kTooLarge:
      return "QV program file " + name + " is larger than 32768 bytes";
    case ProgFileStatus::kCantOpen:
    case ProgFileStatus::kBadLine:
    case ProgFileStatus::kIncomplete:
      break;
  }
  return "Can't read QV program file " + name;
}
