// Reads arbitrary bytes as a time-window record and runs every window
// operation and label on what was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/histtimewindow.h"
#include "qvtoolslib/pstream.h"

// Only a crash or sanitizer report fails a run; the window is read once, then queried, shifted,
// switched between modes and given a new level, each step working on the state the last one left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  BlobRef blob(bytes.data(), static_cast<int32_t>(bytes.size()));
  pStreamR parent(&blob);
  HistTimeWindow w = HistTimeWindow::Read(parent);
  uint64_t sum = w.GetStart() ^ w.GetEnd() ^ w.GetCentre() ^ w.TimeAt(0.25) ^ w.TimeAt(-3.0);
  sum += static_cast<uint64_t>(w.SecondsFromStart(w.GetEnd()));
  sum += static_cast<uint64_t>(w.GetDivisions());
  for (int32_t n = -1; n <= 13; ++n) sum += formatZoomLabel(w.level, n).size();
  for (int32_t i = -1; i <= 4; ++i) sum += w.Zoom(i);
  // A first byte of 255 shifts by -2.55e11 seconds; empty input shifts by 1e30.
  w.ShiftSeconds(size > 0 ? static_cast<double>(data[0]) * -1e9 : 1e30);
  w.SetMode(!w.IsLive());
  w.SetMode(size > 1 ? data[1] : 0);
  sum ^= w.GetStart() ^ w.GetEnd() ^ w.GetCentre();
  w.SetLevelForSpan(size > 2 ? static_cast<int32_t>(data[2]) << 20 : -1);
  sum ^= w.TimeAt(0.5);
  // Masking with 0 returns 0 while still using sum.
  return static_cast<int>(sum & 0);
}
