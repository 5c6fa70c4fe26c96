// The JSON path reader over arbitrary bytes: the first line is a path, the
// rest the JSON text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qvtoolslib/jsoninterp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t nl = all.find('\n');
  std::string path = nl == std::string::npos ? all : all.substr(0, nl);
  std::string text = nl == std::string::npos ? std::string() : all.substr(nl + 1);
  std::unique_ptr<JsonInterpreter> json(newJsonInterpreter(text.c_str()));
  if (!json) return 0;
  const char* err = nullptr;
  char small[8];
  char big[256];
  int32_t i = 0;
  float f = 0;
  json->GetString(path.c_str(), small, sizeof small, &err);
  json->GetString(path.c_str(), big, sizeof big, &err);
  json->GetInteger(path.c_str(), &i, &err);
  json->GetNumber(path.c_str(), &f, &err);
  return 0;
}
