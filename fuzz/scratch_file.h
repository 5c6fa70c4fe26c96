// Fuzz targets of readers that take a path: the input goes into a file of
// a folder of this process, removed when the process ends normally.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzscratch {

inline char* folderName() {
  static char name[] = "/tmp/qvfuzzXXXXXX";
  return name;
}

inline void removeFolder() {
  std::error_code ec;
  std::filesystem::remove_all(folderName(), ec);
}

// The folder, made at the first call.
inline std::string folder() {
  static const bool made = [] {
    if (::mkdtemp(folderName()) == nullptr) std::abort();
    std::atexit(removeFolder);
    return true;
  }();
  (void)made;
  return folderName();
}

// Writes the bytes as the whole of file `name` of the folder; its path.
inline std::string write(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace fuzzscratch
