// The SYS block and the lists of system values of the device families.
#include <cstring>

#include "model/blk_misc.h"
#include "model/textfield.h"
#include "qvtoolslib/pstream.h"

namespace {

constexpr int32_t kSYSTag = 1113;

// Ties a value's name to its unit text, format and range. The name is the lookup key and must
// match the spelling in the lists below exactly.
struct SysUnits {
  const char* name;
  UnitPreset units;
};

// Units of every system value, by its name.
const SysUnits kUnitPresets[] = {
    {"Device Address", {"", 0, 1.0f, 254.0f}},
    {"Avg Loop Time", {"msec", 0, 0.0f, 1000.0f}},
    {"Max Loop Time", {"msec", 0, 0.0f, 1000.0f}},
    {"Last Comm Time", {"sec", 0, 0.0f, 100.0f}},
    {"Device Resets", {"Cnts", 0, 0.0f, 100.0f}},
    {"Tint Cal Offset", {"oC", 1, -50.0f, 50.0f}},
    {"Modbus Packet Err", {"Cnts", 0, 0.0f, 1000.0f}},
    {"Modbus CRC Err", {"Cnts", 0, 0.0f, 1000.0f}},
    {"Serial Number", {"", 0, 0.0f, 10000.0f}},
    {"RAM usage", {"KB", 2, 1.0f, 64000.0f}},
    {"CPU usage", {"%", 2, 0.0f, 100.0f}},
    {"TASK usage", {"", 0, 0.0f, 30.0f}},
    {"FLAG usage", {"", 0, 0.0f, 30.0f}},
    {"TPC usage", {"", 0, 0.0f, 10.0f}},
};
// Used for a name without an entry in kUnitPresets, which in the lists below means the Delta
// values. A misspelt name would also end up here without any error.
const UnitPreset kDeltaUnits = {"", 0, 0.0f, 100.0f};

// The position in a list is the item number stored in the SYS record, so entries must not be
// reordered. The same number can differ by device: item 3 is Last Comm Time in kListA but RAM
// usage in kListB.
const char* const kListA[] = {"Device Address", "Avg Loop Time",   "Max Loop Time",     "Last Comm Time",
                              "Device Resets",  "Tint Cal Offset", "Modbus Packet Err", "Modbus CRC Err"};
const char* const kListB[] = {"Device Address", "Avg Loop Time", "Max Loop Time", "RAM usage",
                              "CPU usage",      "TASK usage",    "FLAG usage",    "TPC usage"};
const char* const kListC[] = {"Device Address",  "Avg Loop Time",     "Max Loop Time",  "Last Comm Time",
                              "Device Resets",   "Tint Cal Offset",   "Modbus Packet Err", "Modbus CRC Err",
                              "Serial Number",   "PCL Delta",         "Tint Delta",     "AI1 Delta",
                              "AI2 Delta",       "AI3 Delta",         "AI4 Delta",      "AI5 Delta",
                              "AI6 Delta",       "AI7 Delta",         "AI8 Delta"};
const char* const kListD[] = {"Device Address", "Avg Loop Time",   "Max Loop Time",     "Last Comm Time",
                              "Device Resets",  "Tint Cal Offset", "Modbus Packet Err", "Modbus CRC Err",
                              "Serial Number",  "AI1 Delta",       "AI2 Delta",         "AI3 Delta",
                              "AI4 Delta",      "AI5 Delta",       "AI6 Delta",         "AI7 Delta",
                              "AI8 Delta",      "AI9 Delta",       "AI10 Delta"};

// Points into one of the static arrays above and owns nothing, so it can be copied freely.
struct SysList {
  const char* const* names;
  int32_t count;
};

// The compiler takes N from the array itself, so the count follows when a name is added to a list.
template <size_t N>
SysList listOf(const char* const (&names)[N]) {
  return {names, static_cast<int32_t>(N)};
}

SysList sysListOf(int32_t deviceTypeId) {
  // A device type without a case of its own gets kListA. That includes 0, which the SYS
  // constructor passes for a new block.
  switch (deviceTypeId) {
    case 19: return listOf(kListC);
    case 20:
    case 22: return listOf(kListD);
    case 14: return listOf(kListB);
    default: return listOf(kListA);
  }
}

// A linear search with exact, case-sensitive comparison.
UnitPreset unitsOf(const char* name) {
  for (const SysUnits& u : kUnitPresets) {
    if (std::strcmp(u.name, name) == 0) return u.units;
  }
  return kDeltaUnits;
}

}  // namespace

int32_t sysItemCount(int32_t deviceTypeId) { return sysListOf(deviceTypeId).count; }

SysItemEntry sysItemEntry(int32_t deviceTypeId, int32_t i) {
  SysItemEntry entry;
  const SysList list = sysListOf(deviceTypeId);
  // An index out of range returns the entry as default-constructed. sysItemName differs: it falls
  // back to the first name.
  if (i < 0 || i >= list.count) return entry;
  copyString(entry.name, list.names[i], sizeof entry.name);
  entry.index = i;
  entry.units = unitsOf(list.names[i]);
  return entry;
}

const char* sysItemName(int32_t deviceTypeId, int32_t item) {
  const SysList list = sysListOf(deviceTypeId);
  // The fallback keeps a stored item usable for a device with a shorter list: item 12 is AI2 Delta
  // for type 19, but type 14 has 8 names and shows Device Address.
  return list.names[item >= 0 && item < list.count ? item : 0];
}

SYSFncBlkDef::SYSFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_SYS, name, kind) {
  // A new block starts on Device Address, with no unit text and a range of 1 to 254.
  setSource(sysItemEntry(0, 0));
}

SYSFncBlkDef::SYSFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  // Only the item number is read here; the units are not looked up again from the presets.
  r.ReadInt(item);
}

void SYSFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSYSTag, kBlockRecordVersion);
  c.PutInt(item);
}

void SYSFncBlkDef::setSource(const SysItemEntry& entry) {
  // An entry with a negative index changes nothing. Otherwise units and item are set together, so
  // the range always fits the value chosen.
  if (entry.index < 0) return;
  units.setUnitsText(entry.units.unitsText);
  units.format = entry.units.format;
  units.low = entry.units.low;
  units.high = entry.units.high;
  item = entry.index;
}
