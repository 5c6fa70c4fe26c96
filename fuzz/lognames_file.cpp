// The named-settings table read from arbitrary files (NAME=VALUE lines and
// "#define NAME VALUE" lines) and texts; what it holds is then read back
// through every getter.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "qvtoolslib/lognamemgr.h"
#include "scratch_file.h"

namespace {

void useEntry(LogNameMgr& m, const char* name) {
  int32_t i = 0;
  float f = 0;
  bool b = false;
  char buffer[16];
  (void)m.Lookup(name);
  m.GetInt(name, i);
  m.GetFloat(name, f);
  m.GetBool(name, b);
  m.GetString(name, buffer, sizeof buffer);
  char* copy = nullptr;
  if (m.GetNewString(name, copy)) delete[] copy;
  char* fields[4] = {};
  if (m.GetStringArray(name, fields, 4))
    for (char* t : fields) delete[] t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string path = fuzzscratch::write("settings.txt", data, size);
  std::unique_ptr<LogNameMgr> m(newLogNameMgr(nullptr));
  if (!m) return 0;
  if (!m->LoadFile(path.c_str()) || !m->LoadDefines(path.c_str())) __builtin_trap();
  const std::string text(reinterpret_cast<const char*>(data), size);
  m->LoadText(text.c_str());
  // Names the seeds use, and a name cut from the input.
  for (const char* name : {"Name", "Port", "Enabled", "List", "VERSION", "Title"}) useEntry(*m, name);
  useEntry(*m, text.substr(0, text.find_first_of("=\n ")).c_str());
  return 0;
}
