// Program resources over the platform's resource tables and sections.
#include "qvtoolslib/programresources.h"

#include <cstdio>
#include <cstring>

#include "platform/resources.h"
#include "platform/ressection.h"

// The outputs are written only on success, and a caller may pass null for those it does not need.
// A resource of size 0 counts as a failure, so a size handed out is at least 1.
bool loadResourceData(int id, int type, const uint8_t** data, uint32_t* size, const char** error) {
  const uint8_t* bytes = nullptr;
  uint32_t n = 0;
  if (!platform::findProgramResource(type, id, &bytes, &n)) {
    if (error) *error = "FindResource Error";
    return false;
  }
  if (n == 0) {
    if (error) *error = "SizeofResource Error";
    return false;
  }
  if (data) *data = bytes;
  if (size) *size = n;
  return true;
}

bool loadResourceText(int id, std::string* text, const char** error) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!loadResourceData(id, platform::kResRCData, &data, &size, error)) return false;
  // The text ends at the first NUL or, when there is none, at the resource's last byte, so the
  // data needs no terminator.
  const void* nul = std::memchr(data, 0, size);
  const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
  if (text) text->assign(reinterpret_cast<const char*>(data), n);
  return true;
}

bool updateResourceData(const uint8_t* data, uint32_t size, const char* exeFile, int id, int type,
                        const char** error) {
  // One text per thread: the message that error hands out holds until the next failed update on
  // the same thread.
  thread_local char text[256];
  platform::ResUpdateError failure;
  if (!exeFile) {
    // A missing file name is reported as a failure of the begin step, without a call to the
    // platform.
    failure.step = platform::ResUpdateStep::kBegin;
    failure.message = "no file name";
  } else if (platform::updateExecutableResource(exeFile, type, id, data, size, failure)) {
    return true;
  }
  const char* format = "EndUpdateResource Error :: %s";
  if (failure.step == platform::ResUpdateStep::kBegin) format = "BeginUpdateResource Error :: %s";
  if (failure.step == platform::ResUpdateStep::kUpdate) format = "UpdateResource Error :: %s";
  std::snprintf(text, sizeof text, format, failure.message.c_str());
  if (error) *error = text;
  return false;
}
