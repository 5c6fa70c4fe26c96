// The connection-settings record 17101 over arbitrary bytes: a record of
// another tag changes nothing, and what was read saves and reads back the
// same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "RemoteQV/remotesettings.h"
#include "qvtoolslib/bstream.h"

namespace {

bool same(const RemoteControllerSettings& a, const RemoteControllerSettings& b) {
  return std::strcmp(a.host, b.host) == 0 && a.port == b.port && a.cloudFlag == b.cloudFlag &&
         std::strcmp(a.cloudName, b.cloudName) == 0 && a.timeOutMs == b.timeOutMs &&
         std::strcmp(a.serverName, b.serverName) == 0 && a.option1 == b.option1 && a.option2 == b.option2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR r(&blob);
  RemoteControllerSettings s;
  s.port = 77;
  const bool ok = s.load(r);
  if (!ok) {
    if (s.port != 77) __builtin_trap();
    return 0;
  }
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter top(stream.get(), 1, 1);
    s.save(top);
  }
  BlobRef saved(stream->Data() + 12, static_cast<int32_t>(stream->StreamSize() - 12));
  pStreamR again(&saved);
  RemoteControllerSettings t;
  if (!t.load(again) || !same(s, t)) __builtin_trap();
  return 0;
}
