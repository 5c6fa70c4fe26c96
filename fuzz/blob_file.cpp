// Blob files of any content read back from the data folder: sizes and
// reads stay within the file and the caller's buffer.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <vector>

#include "qvtoolslib/blobfile.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static const bool placed = [] {
    ::setenv("QV_DATA_DIR", fuzzscratch::folder().c_str(), 1);
    return true;
  }();
  (void)placed;
  fuzzscratch::write("NV_1_1.bin", data, size);
  const char* error = nullptr;
  if (blobFileSize("NV_1_1") != static_cast<int32_t>(size)) __builtin_trap();
  // A buffer smaller than the file, one as big, and one bigger.
  for (size_t capacity : {size / 2, size, size + 7}) {
    std::vector<uint8_t> buffer(capacity + 1, 0xA5);
    const int32_t n = readBlobFile("NV_1_1", buffer.data(), static_cast<int32_t>(capacity), &error);
    if (n != static_cast<int32_t>(capacity < size ? capacity : size)) __builtin_trap();
    if (buffer[capacity] != 0xA5) __builtin_trap();
  }
  if (readBlobFile("NV_1_1", nullptr, 0, &error) != 0) __builtin_trap();
  return 0;
}
