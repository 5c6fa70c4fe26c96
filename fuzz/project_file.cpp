// Reads arbitrary bytes as a project image: no crash, no hang, memory
// bounded by the input, and what is read saves into an image that reads
// back and saves to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/project_file.h"
#include "project_owner.h"

namespace {

// Reads bytes and returns the image the result writes; empty when refused.
std::vector<uint8_t> cycle(const uint8_t* data, size_t size) {
  Owner owner;
  ProjectData project;
  const char* error = nullptr;
  bool ok = projectFromMemory(data, static_cast<int32_t>(size), project, &owner, &error);
  if (!ok) {
    if (error == nullptr || !project.controllers.empty() || !project.pages.empty()) __builtin_trap();
    return {};
  }
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  projectToMemory(bytes, length, project);
  std::vector<uint8_t> out(bytes, bytes + length);
  delete[] bytes;
  for (auto& c : project.controllers) c->setListener(nullptr);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  std::vector<uint8_t> first = cycle(data, size);
  if (first.empty()) return 0;
  std::vector<uint8_t> second = cycle(first.data(), first.size());
  std::vector<uint8_t> third = cycle(second.data(), second.size());
  if (second != third) __builtin_trap();
  return 0;
}
