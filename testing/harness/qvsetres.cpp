// Replaces or adds one resource in the resource section appended to a copy
// of a program, as an OEM's build does:
//   qvsetres PROGRAM TYPE ID FILE
// TYPE is the resource type number (10 raw data, 2 bitmap, 3 icon).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ressection.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: qvsetres PROGRAM TYPE ID FILE\n");
    return 2;
  }
  std::ifstream in(argv[4], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[4]);
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::ResUpdateError error;
  if (!platform::updateExecutableResource(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), bytes.data(),
                                          static_cast<uint32_t>(bytes.size()), error)) {
    std::fprintf(stderr, "cannot update %s: %s\n", argv[1], error.message.c_str());
    return 1;
  }
  return 0;
}
