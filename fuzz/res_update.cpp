// The executable resource writer over an existing file of any content: it
// keeps the resources of a valid section, takes a damaged one as part of
// the image, and what it writes reads back with the new resource in it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ressection.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string path = fuzzscratch::write("program", data, size);
  const uint8_t resource[] = {'n', 'e', 'w'};
  platform::ResUpdateError error;
  if (!platform::updateExecutableResource(path, 10, 104, resource, sizeof resource, error)) return 0;
  platform::ResSection section;
  if (!platform::readResSectionOfFile(path, section)) __builtin_trap();
  const platform::ResSectionItem* item = section.find(10, 104);
  if (item == nullptr || item->size != sizeof resource ||
      std::memcmp(section.bytesOf(*item), resource, sizeof resource) != 0)
    __builtin_trap();
  return 0;
}
