// Reads arbitrary bytes as a project file from disk, through the file
// stream (the memory form has its own target): no crash, no hang, and a
// refusal leaves nothing half read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/project_file.h"
#include "project_owner.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Old files are copied into the data folder before they are upgraded.
  static const bool placed = [] {
    ::setenv("QV_DATA_DIR", (fuzzscratch::folder() + "/data").c_str(), 1);
    return true;
  }();
  (void)placed;
  const std::string path = fuzzscratch::write("plant.prj", data, size);
  Owner owner;
  ProjectData project;
  const char* error = nullptr;
  const bool ok = projectFromFile(path.c_str(), project, &owner, &error);
  if (!ok && (error == nullptr || !project.controllers.empty() || !project.pages.empty())) __builtin_trap();
  for (auto& c : project.controllers) c->setListener(nullptr);
  return 0;
}
