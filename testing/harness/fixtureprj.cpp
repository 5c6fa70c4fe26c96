// Writes fixture projects for the process harness:
//   qvfixtureprj NAME PATH [NAME PATH]...
// NAME: plant, empty, node@PORT (pages of 20 devices of a network
// controller whose server is at 127.0.0.1:PORT) or chart@PORT (a trend
// chart of those 20 devices on a page, and a device's History selection).
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/project_mgr.h"
#include "testing/fixtures/fixtureprojects.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: qvfixtureprj NAME PATH [NAME PATH]...\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string error;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(argv[i + 1]).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!writeFixtureProject(argv[i], argv[i + 1], error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("fixture project %s written to %s\n", argv[i], argv[i + 1]);
  }
  theProject.release();
  return 0;
}
