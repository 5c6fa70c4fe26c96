/*
 * Reads tool settings as text or as hex-coded bytes, with the caller's default standing in when no
 * value is found. Both readers go through lookupSetting, which turns a missing value and a thrown
 * error text into the same false. No state is kept between calls.
 */
#include "qvtoolslib/toolsettings.h"

#include <cstring>
#include <string>

#include "qvtoolslib/registry.h"
#include "qvtoolslib/textutil.h"

namespace {

// Reads the raw value; false when the store holds no such value (or the
// store cannot be read). Reading never creates a key.
bool lookupSetting(const char* key, const char* name, std::string& value) {
  char path[128];
  formatToBuffer(path, sizeof path, "SOFTWARE\\Brackwen\\Quorvel\\%s", key != nullptr ? key : "");
  try {
    RegistryKey registry;
    registry.Open(2, path);
    char* text = nullptr;
    if (registry.ReadString(name, text) != 1) return false;
    value = text;
    delete[] text;
    return true;
  } catch (const char*) {
    return false;
  }
}

int hexDigitOrNone(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char* readToolSetting(const char* key, const char* name, const char* def, char* out, int size) {
  if (out == nullptr || size < 1) return out;
  std::string value;
  const char* src = lookupSetting(key, name, value) ? value.c_str() : def;
  if (src == nullptr) src = "";
  size_t n = std::strlen(src);
  // One byte is kept for the terminator: with size 4, "localhost" is stored as "loc".
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(out, src, n);
  out[n] = 0;
  return out;
}

bool readToolSettingBytes(const char* key, const char* name, const unsigned char* def,
                          unsigned char* out, int n) {
  // The default goes in first, so each false return below leaves it in place.
  std::memcpy(out, def, static_cast<size_t>(n));
  std::string value;
  if (!lookupSetting(key, name, value) || value.size() != static_cast<size_t>(2 * n)) return false;
  // Digits are all checked before a byte is written, so a bad one near the end cannot leave a
  // half-replaced default.
  for (int i = 0; i < 2 * n; ++i) {
    if (hexDigitOrNone(value[static_cast<size_t>(i)]) < 0) return false;
  }
  for (int i = 0; i < n; ++i) {
    // High digit first: "1f" gives 1 * 16 + 15 = 31.
    out[i] = static_cast<unsigned char>(hexDigitOrNone(value[static_cast<size_t>(2 * i)]) * 16 +
                                        hexDigitOrNone(value[static_cast<size_t>(2 * i + 1)]));
  }
  return true;
}
