// The OEM text's model lists (HwCoreNames, ShortHwCoreNames,
// HexFileSearchStr): one reader of a list's value for every program. The
// programs split a value their own way and place its entries their own way.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// Each entry is at most this long; the rest of a longer one is dropped.
constexpr size_t kOemEntryMax = 255;

enum class OemListSplit {
  // The workbench: at commas; blanks around an entry trimmed, empty entries
  // kept; a value of only blanks and commas holds no entry.
  kCommas,
  // The field programs: at blanks, commas, tabs and line ends; no empty
  // entries.
  kSeparators,
};

// The entries of a list's value (null: none). No entry means the key keeps
// its default.
std::vector<std::string> readOemList(const char* value, OemListSplit split);

// The entries replace table[0], table[1], ... up to the table's size; later
// entries keep theirs.
template <typename Table>
void replaceOemEntries(Table& table, const std::vector<std::string>& entries) {
  for (size_t i = 0; i < entries.size() && i < std::size(table); ++i) table[i] = entries[i];
}
