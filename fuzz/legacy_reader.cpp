// Reads arbitrary bytes as a legacy project: every read stays inside its
// record, counts never run past the bytes, and what is made can be saved.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/project/legacy_reader.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/pstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR top(&blob);
  LegacyProjectData project;
  readLegacyProject(top, project, nullptr);
  if (project.controllers.empty() || project.versionText != "43x") __builtin_trap();
  CountedPtr<bStreamPlus> out(newbStreamPlusMem());
  {
    pStreamWriter w(out.get(), 1, 1);
    for (auto& c : project.controllers) {
      if (std::strlen(c->getName()) > 255) __builtin_trap();
      c->save(w);
    }
  }
  return 0;
}
