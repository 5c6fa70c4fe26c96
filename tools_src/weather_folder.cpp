/*
 * Picks the weather data folder from the environment, creates folders and replaces files whole.
 */
#include "tools_src/weather_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string weatherDataFolder() {
  const char* dir = std::getenv("QV_DATA_DIR");
  std::string folder;
  if (dir != nullptr && dir[0] != 0) {
    folder = dir;
  } else {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. Without either one the folder is
    // "./.local/share/quorvel/weather/".
    folder = xdg != nullptr && xdg[0] != 0 ? std::string(xdg) : std::string(home != nullptr ? home : ".") + "/.local/share";
    folder += "/quorvel/weather";
  }
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

bool makeFolderOf(const std::string& filePath) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ec);
  return !ec;
}

bool writeFileReplacing(const std::string& path, const void* bytes, size_t size) {
  std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes, 1, size, f) == size;
  // fclose runs even after a short write, and its result counts because buffered bytes may fail
  // only here.
  ok = std::fclose(f) == 0 && ok;
  // The rename replaces the old file in one step, so a reader sees either the old or the new
  // content.
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}
