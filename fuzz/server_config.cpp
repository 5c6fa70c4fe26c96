// The server's configuration record 3006 (with its entries 3008 and 3009
// and record 3019) and its address record 3018 over arbitrary bytes: what
// was read saves and reads back the same. The first byte picks the record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "RemoteQV/serverconfig.h"
#include "qvtoolslib/bstream.h"

namespace {

// Loads one record from the bytes after the first and, if it is accepted, checks its text lengths,
// saves it and loads the copy into a second object that must compare equal. The overloads of same
// are picked by record type. A refused load ends the run with nothing checked.
template <typename T>
bool reread(const T& record, T& into) {
  std::unique_ptr<bStreamPlus> stream(newbStreamPlusMem());
  {
    pStreamWriter top(stream.get(), 1, 1);
    record.save(top);
  }
  // The saved record starts 12 bytes into the stream, behind what top put there; top is already
  // destroyed at this point.
  BlobRef saved(stream->Data() + 12, static_cast<int32_t>(stream->StreamSize() - 12));
  pStreamR again(&saved);
  return into.load(again);
}

bool same(const ServerConfig& a, const ServerConfig& b) {
  for (int32_t i = 0; i < kServerEntryCount; ++i) {
    if (a.Flag(i) != b.Flag(i) || std::strcmp(a.Text(i), b.Text(i)) != 0) return false;
  }
  // optionValue must keep its exact bit pattern; for a float, == would reject even an unchanged
  // NaN.
  return a.optionByte == b.optionByte && std::memcmp(&a.optionValue, &b.optionValue, 4) == 0 &&
         a.finalValue == b.finalValue;
}

bool same(const ServerAddressConfig& a, const ServerAddressConfig& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(a.text[i], b.text[i]) != 0) return false;
  }
  return a.value == b.value;
}

void config(BlobRef& blob) {
  pStreamR r(&blob);
  ServerConfig c("time.host");
  if (!c.load(r)) return;
  for (int32_t i = 0; i < kServerEntryCount; ++i) {
    if (std::strlen(c.Text(i)) >= static_cast<size_t>(kServerEntryTextSize)) __builtin_trap();
  }
  // Built with another argument than c, so a compared member that load leaves as constructed can
  // show up as a difference.
  ServerConfig back("other");
  if (!reread(c, back) || !same(c, back)) __builtin_trap();
}

void addresses(BlobRef& blob) {
  pStreamR r(&blob);
  ServerAddressConfig a;
  if (!a.load(r)) return;
  for (const char* t : a.text) {
    if (std::strlen(t) > 32) __builtin_trap();
  }
  ServerAddressConfig back;
  if (!reread(a, back) || !same(a, back)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  BlobRef blob(data + 1, static_cast<int32_t>(size - 1));
  if (data[0] & 1) {
    addresses(blob);
  } else {
    config(blob);
  }
  return 0;
}
