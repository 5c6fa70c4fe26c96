// The LocalComm time-out that new serial port settings start with.
#include <cstdint>

#include "model/commportdef.h"
#include "qvtoolslib/registry.h"

namespace {

constexpr int32_t kDefaultTimeOut = 500;

int32_t readLocalCommTimeOut() {
  int32_t value = kDefaultTimeOut;
  try {
    RegistryKey key;
    key.Open(2, "SOFTWARE\\Brackwen\\Quorvel\\LocalComm");
    char* text = nullptr;
    if (key.ReadString("TimeOut", text) == 1) {
      value = parseTimeOutText(text);
      delete[] text;
    }
  } catch (const char*) {
    // No key store or no key: the built-in value stays.
  }
  return value;
}

}  // namespace

int32_t parseTimeOutText(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX) v = static_cast<int64_t>(INT32_MAX) + 1;  // held just past the limit
  }
  if (negative) return v > INT32_MAX ? INT32_MIN : static_cast<int32_t>(-v);
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int32_t localCommTimeOut() {
  // Read on first need and kept for the process; the initialisation of a
  // local static runs once even when threads race for it.
  static const int32_t timeOut = readLocalCommTimeOut();
  return timeOut;
}
