// Probe program for the resource tests: prints one of its own resources,
// found the way every program finds them, as hexadecimal bytes.
//
//   qvresprobe TYPE ID   -> "OK <hex>" and exit 0, or "ERROR <text>" and exit 3
#include <cstdio>
#include <cstdlib>

#include "qvtoolslib/programresources.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TYPE ID\n", argv[0]);
    return 2;
  }
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  const char* error = nullptr;
  if (!loadResourceData(std::atoi(argv[2]), std::atoi(argv[1]), &data, &size, &error)) {
    std::printf("ERROR %s\n", error);
    return 3;
  }
  std::printf("OK ");
  for (uint32_t i = 0; i < size; ++i) std::printf("%02x", data[i]);
  std::printf("\n");
  return 0;
}
