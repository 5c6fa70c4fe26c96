// Firmware loading: the S-record image goes in chunks of 63,900 bytes with
// its load address, then a closing message tells the server to write it
// into flash. The file is checked whole (every record's checksum) before
// anything is sent.
#include <cstdio>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/linkarintf_impl.h"
#include "RemoteQV/s19image.h"
#include "model/asyncprogress.h"
#include "qvtoolslib/textutil.h"

namespace {

// Reports a failure to the caller and the monitor.
bool fail(AsyncProgressMonitor* monitor, char* errorText, int32_t size, const char* text, int32_t at,
          int32_t of) {
  if (errorText != nullptr && size > 0) copyString(errorText, text, size);
  if (monitor != nullptr) monitor->error(text, at, of);
  return false;
}

}  // namespace

bool LinkarIntfImpl::qvssidSetS19(const char* path, AsyncProgressMonitor* monitor, char* errorText, int32_t size) {
  S19Image image;
  int32_t badLine = 0;
  const S19Result read = readS19Image(path, image, badLine);
  if (read == S19Result::kBadChecksum) {
    char text[64];
    std::snprintf(text, sizeof text, "S-record checksum error on line %d", static_cast<int>(badLine));
    return fail(monitor, errorText, size, text, 0, 1);
  }
  if (read != S19Result::kOk) return fail(monitor, errorText, size, kLinkarNoImage, 0, 1);

  const auto total = static_cast<uint32_t>(image.bytes.size());
  const uint32_t count = shpChunkCount(total);
  const auto steps = static_cast<int32_t>(count + 1);
  char text[256] = {};
  for (uint32_t i = 1; i <= count; ++i) {
    writeShpS19Chunk(*processor_->BeginCommand(kShpSetS19, kShpRequestVersionS19), image.bytes.data(), total, i,
                     image.loadAddress);
    if (send(text, sizeof text, kLinkarChunkTimeoutMs) == nullptr) {
      return fail(monitor, errorText, size, text, static_cast<int32_t>(i), steps);
    }
    if (monitor != nullptr) monitor->progress(static_cast<int32_t>(i), steps);
  }
  if (monitor != nullptr) monitor->note(kLinkarFlashNote, 11, 11);
  writeS19Closing(*processor_->BeginCommand(kShpSetS19, kShpRequestVersionS19), total, count, image.loadAddress);
  if (send(text, sizeof text, kLinkarClosingTimeoutMs) == nullptr) return fail(monitor, errorText, size, text, steps, steps);
  if (monitor != nullptr) {
    monitor->progress(steps, steps);
    monitor->complete();
  }
  return true;
}
