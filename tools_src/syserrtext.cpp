/*
 * Turns system error codes into text and reports how far private memory has grown since the
 * program started.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "platform/procinfo.h"
#include "platform/syserror.h"
#include "qvtoolslib/textutil.h"

// The caller owns the text and frees it with delete[], as ErrorText does; null means no message
// was found.
char* formatSystemError(int code) {
  std::string msg;
  if (!platform::systemErrorMessage(code, msg)) return nullptr;
  while (!msg.empty() && isspace(static_cast<unsigned char>(msg.back()))) msg.pop_back();
  char* text = new char[msg.size() + 1];
  memcpy(text, msg.c_str(), msg.size() + 1);
  return text;
}

ErrorText::ErrorText() : text_(formatSystemError(platform::lastErrorCode())) {}
ErrorText::ErrorText(int code) : text_(formatSystemError(code)) {}
ErrorText::~ErrorText() { delete[] text_; }

void trace(const char*, int, const char*, ...) {}

namespace {
// Recorded when the program starts.
const int64_t g_startPrivateBytes = [] {
  const int64_t b = platform::processPrivateBytes();
  return b < 0 ? 0 : b;
}();
}  // namespace

int64_t getProcessMemoryUse() {
  const int64_t now = platform::processPrivateBytes();
  // Can be negative, when use has dropped below the starting value or the reading failed and
  // counts as 0.
  return (now < 0 ? 0 : now) - g_startPrivateBytes;
}

double getSysStat4() { return 0.0; }
int32_t getSysStat5() { return 0; }
int32_t getSysStat6() { return 0; }
int32_t getSysStat7() { return 0; }
