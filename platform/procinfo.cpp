/*
 * Reads the process's data and stack size, in pages, from /proc/self/statm and converts it to
 * bytes.
 */
#include "platform/procinfo.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

int64_t processPrivateBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  const int got = fscanf(f, "%lld %lld %lld %lld %lld %lld", &size, &resident, &shared, &text, &lib, &data);
  fclose(f);
  if (got != 6) return -1;
  const long page = sysconf(_SC_PAGESIZE);
  // For example, 300 pages of 4096 bytes give 1228800.
  return static_cast<int64_t>(data) * (page > 0 ? page : 4096);
}

}  // namespace platform
