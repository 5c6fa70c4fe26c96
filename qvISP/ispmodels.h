// The firmware loader's OEM text and its two model tables: the short model
// names and the HEX-file search texts, 24 entries each, indexed by the
// model index (the device type of a hardware model code). Also which ISP
// interface variant a model takes and whether a HEX file suits a model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int32_t kIspModelCount = 24;
// The PIC18-built models need this revision rule.
constexpr int32_t kIspRevisionModel = 20;

struct IspOem {
  IspOem();  // the built-in tables and the name "qvISP"
  std::string applicationName;
  std::array<std::string, kIspModelCount> names;
  std::array<std::string, kIspModelCount> search;
};

// Reads ShortHwCoreNames, HexFileSearchStr and ApplicationName. A non-blank
// list replaces the entries from 0 on, one per item (at most 24; each item
// up to 255 characters); later entries keep their built-in values.
void readIspOem(const char* text, IspOem& oem);

// Index 3..23: the table's entry; any other: "Unknown Device".
const std::string& ispModelName(const IspOem& oem, int32_t index);
const std::string& ispSearchText(const IspOem& oem, int32_t index);

// 2 for the PIC18-built models, 1 for models 0, 8 and 17, else 0.
int32_t ispVariantOfModel(int32_t index);

// Whether the HEX file's name (without folder and extension) holds the
// model's search text, ignoring case; model 20 also by its revision byte:
// 1..6 want "rev2" in the name, 7 and above want none, 0 adds nothing. An
// empty search text suits no file, so the engineer is asked.
bool hexFileSuits(const char* hexPath, const std::string& search, int32_t index, int32_t revision);

// The HEX file's name without folder and extension.
std::string hexFileTitle(const char* hexPath);
