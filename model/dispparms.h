// DispParmList: the points a device shows on its own display, in display
// order, and the device-wide display options. Saved inside the device's
// record as record 2003, one record 2002 per point.
#pragma once

#include <cstdint>
#include <vector>

#include "qvtoolslib/countedptr.h"

class pStreamR;
class pStreamW;

constexpr int32_t kDispParmListTag = 2003;
constexpr int32_t kDispParmListVersion = 109;
constexpr int32_t kDispParmTag = 2002;
constexpr int32_t kDispParmVersion = 108;

// One display point.
struct DispParm {
  static constexpr int kTextSize = 16;
  char blockName[kTextSize] = {};  // the block whose value is shown
  char code[kTextSize] = {};       // the "Code" text shown beside it
  uint8_t write = 0;
  uint8_t monitor = 0;
  uint8_t user = 0;
  uint8_t tempUnit = 0;
  uint8_t spare = 0;

  void copy(const DispParm& other);
  // Reads the next child record 2002 of the parent.
  void load(pStreamR& parent);
  void save(pStreamW& parent) const;
};

class DispParmList {
 public:
  DispParmList() = default;
  DispParmList(const DispParmList&) = delete;
  DispParmList& operator=(const DispParmList&) = delete;

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  // The entry at index, or null outside the list.
  DispParm* at(int32_t index) const;

  // Grows the list with new entries so that index is valid.
  void ensureSize(int32_t index);
  void insertAt(int32_t index);
  void removeAt(int32_t index);
  void moveDown(int32_t index);
  void moveUp(int32_t index);
  // Entries naming the old block (any letter case) name the new one.
  void renameBlock(const char* oldName, const char* newName);
  // Replaces the entries by copies of the given list's; options stay.
  void assign(const DispParmList& other);

  // Replaces the content by the next child record 2003 of the parent.
  void readFrom(pStreamR& parent);
  void save(pStreamW& parent) const;

  uint8_t blankEnabled = 0;
  int32_t blankSeconds = 300;
  uint8_t backlightEnabled = 1;
  int32_t backlightSeconds = 10;
  uint8_t rotateEnabled = 0;
  int32_t rotateSeconds = 5;
  uint8_t addDisplayBlock = 0;
  uint8_t returnEnabled = 1;
  int32_t returnSeconds = 7;
  uint8_t addKeypadLockBlock = 0;
  uint8_t addAdminLockBlock = 0;
  uint8_t addBrightnessBlock = 0;
  uint8_t autoBargraph = 0;

 private:
  std::vector<CountedPtr<DispParm>> entries_;
};
