// Runs any state text, format index, range and values through every
// operation of the value formatter and the typed entry. Layout: int32 format
// index, float min, float max, four float values, one byte of buffer size,
// then the state text (absent when the byte after the size is 0xFF) and the
// same bytes typed as characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Graphics/itemfmt/gritemfmt.h"
#include "Graphics/itemfmt/numentry.h"

namespace {

template <class T>
T take(const uint8_t*& p, size_t& left) {
  T v{};
  if (left >= sizeof v) {
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    left -= sizeof v;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const uint8_t* p = data;
  size_t left = size;
  const int32_t index = take<int32_t>(p, left);
  const float min = take<float>(p, left), max = take<float>(p, left);
  float values[4];
  for (float& v : values) v = take<float>(p, left);
  const int bufSize = take<uint8_t>(p, left) % 80;
  const bool noStates = left > 0 && *p == 0xFF;
  const std::string text(reinterpret_cast<const char*>(p), left);  // stops at an embedded NUL
  std::unique_ptr<GrItemFmt> fmt(createItemFmt(text.c_str(), index, min, max, noStates ? nullptr : text.c_str()));
  if (!fmt) return 0;
  char buf[80];
  size_t total = std::strlen(fmt->GetUnit());
  for (float v : values) {
    for (bool states : {false, true}) total += std::strlen(fmt->Format(buf, bufSize, v, states));
    const float f = fmt->ToFraction(v);
    total += fmt->FromFraction(f) == v;
    total += fmt->FromFraction(v) > 0;
    total += fmt->Nearest(v) == v;
    total += fmt->Clamp(v) == v;
    total += fmt->StepUp(v) > fmt->StepDown(v);
  }
  total += std::strlen(fmt->MinText(buf, bufSize)) + std::strlen(fmt->MaxText(buf, sizeof buf));
  NumEntry entry;
  for (char c : text) {
    total += entry.OnChar(c);
    total += std::strlen(entry.Text());
  }
  entry.OnChar('\r');
  return total == 0 ? 0 : 0;
}
