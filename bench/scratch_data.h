// A scratch data folder for a benchmark program's files (non-volatile files
// of simulated devices and the like), never the user's data folder: made
// at the first use, named by QV_DATA_DIR, removed at the program's end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

struct ScratchData {
  std::string folder;
  explicit ScratchData(const char* prefix) {
    std::string pattern = "/tmp/" + std::string(prefix) + "XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
    setenv("QV_DATA_DIR", folder.c_str(), 1);
  }
  ~ScratchData() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};
