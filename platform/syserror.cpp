#include "platform/syserror.h"

#include <locale.h>
#include <string.h>

#include <cerrno>

namespace platform {

bool systemErrorMessage(int code, std::string& text) {
  text.clear();
  // strerrorname_np names only the codes that the system defines; strerror
  // answers "Unknown error N" for the rest.
  if (code <= 0 || strerrorname_np(code) == nullptr) return false;
  char buf[256];
  const char* msg = strerror_r(code, buf, sizeof buf);
  if (msg == nullptr) return false;
  text = msg;
  return true;
}

int lastErrorCode() { return errno; }

}  // namespace platform
