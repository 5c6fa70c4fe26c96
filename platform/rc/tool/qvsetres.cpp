// qvsetres: replaces or adds one resource in the resource section appended
// to a program file, as an OEM's build does:
//
//   qvsetres PROGRAM TYPE ID FILE            changes PROGRAM itself
//   qvsetres PROGRAM TYPE ID FILE -o COPY    writes COPY, a changed copy of
//                                            PROGRAM (which stays as it was)
//
// TYPE is the resource type number (10 raw data, 2 bitmap, 3 icon); an OEM's
// text, which names the application and turns menus on and off, is raw data
// 124. The file keeps its permission bits; a failure leaves it as it was and
// writes no copy.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ressection.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: qvsetres PROGRAM TYPE ID FILE [-o COPY]\n");
  return 2;
}

// A resource type or id: a whole decimal number of 1 to 65535, so that a
// typing slip never lands the data under another resource.
bool parseNumber(const char* text, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < 1 || v > 65535) return false;
  out = static_cast<int>(v);
  return true;
}

bool readFile(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string copy;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc && copy.empty()) copy = argv[++i];
    else args.push_back(a);
  }
  int type = 0, id = 0;
  if (args.size() != 4) return usage();
  if (!parseNumber(args[1].c_str(), type) || !parseNumber(args[2].c_str(), id)) {
    std::fprintf(stderr, "qvsetres: TYPE and ID are numbers of 1 to 65535\n");
    return usage();
  }
  std::vector<uint8_t> bytes;
  if (!readFile(args[3].c_str(), bytes)) {
    std::fprintf(stderr, "qvsetres: cannot read %s\n", args[3].c_str());
    return 1;
  }
  std::string target = args[0];
  if (!copy.empty()) {
    // The copy keeps the program's mode bits, so it starts like the original.
    std::error_code ec;
    std::filesystem::copy_file(target, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "qvsetres: cannot copy %s to %s: %s\n", target.c_str(), copy.c_str(),
                   ec.message().c_str());
      return 1;
    }
    target = copy;
  }
  platform::ResUpdateError error;
  if (!platform::updateExecutableResource(target, type, id, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                          error)) {
    std::fprintf(stderr, "qvsetres: cannot update %s: %s\n", target.c_str(), error.message.c_str());
    // A copy without the resource would pass for the OEM's program.
    std::error_code ignored;
    if (!copy.empty()) std::filesystem::remove(copy, ignored);
    return 1;
  }
  return 0;
}
