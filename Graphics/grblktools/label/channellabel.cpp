/*
 * Turns a channel code into its label text: the range of the code selects plain counting or one of
 * two name tables, and what remains of the code indexes that table.
 */
#include "Graphics/grblktools/label/channellabel.h"

#include <array>
#include <string_view>

namespace {

// Terminal names of the modules of device type 19 (the canvas adds 1,000,012).
constexpr std::array<std::string_view, 56> kTableA = {
    "",    "",    "",    "",    "",    "",    "",    "",    "",    "",    "",    "",    "",    "",
    "",    "",    "",    "",    "AI1", "AI2", "AI3", "AI4", "AI5", "AI6", "AI7", "AI8", "K3",  "K4",
    "K5",  "K1",  "K2",  "K3",  "K4",  "K5",  "AO1", "gnd", "AO2", "AO3", "AO4", "36",  "37",  "38",
    "39",  "30",  "31",  "32",  "33",  "34",  "35",  "36",  "37",  "38",  "39",  "40",  "41",  "42"};

// Terminal names of the modules of device types 20 and 22 (the canvas adds 100,011).
constexpr std::array<std::string_view, 61> kTableB = {
    "",     "",    "",    "",    "",    "",    "",    "",    "",    "",    "",    "1",   "2",
    "3",    "AI1", "AI2", "AI3", "AI4", "AI5", "AI6", "AI7", "AI8", "AI9", "AI10", "AO1", "AO2",
    "AO3",  "AO4", "K1",  "K2",  "K3",  "K4",  "K5",  "K6",  "K7",  "K8",  "K9",  "29",  "30",
    "31",   "32",  "33",  "34",  "35",  "36",  "37",  "38",  "39",  "30",  "31",  "32",  "33",
    "34",   "35",  "36",  "37",  "38",  "39",  "40",  "41",  "42"};

template <size_t N>
std::string entry(const std::array<std::string_view, N>& table, int64_t i) {
  // An index outside the table gives an empty text, as do the blank entries.
  if (i < 0 || i >= static_cast<int64_t>(N)) return {};
  return std::string(table[static_cast<size_t>(i)]);
}

}  // namespace

std::string channelLabel(int32_t code) {
  if (code < 0) return {};
  int64_t n = code;
  if (n < 100) return std::to_string(n + 1);
  // Codes above 100100 drop 100000 and go through the lower ranges: 100114 becomes 114 and reads
  // kTableB at 14, "AI1". Codes 100001 to 100100 keep their offset for the later test, so 100011
  // reads entry 11, "1".
  if (n > 100100 && n < 1000000) n -= 100000;
  if (n >= 1000000) return entry(kTableA, n - 1000000);
  if (n > 100000) return entry(kTableB, n - 100000);
  if (n > 1000) return entry(kTableB, n - 1000);
  if (n >= 113) return entry(kTableB, n - 100);
  return std::to_string(n - 99);
}
