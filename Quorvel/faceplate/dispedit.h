// The edits of a device's display settings behind the display-parameter
// dialog: the options, the special blocks that implement them (display,
// lockout, discrete item, bar and unit outputs), the rows of the display
// list and copying the list to other devices. Every edit but the auto bar
// graph sends the device's change notice (flag 4).
#pragma once

#include <cstdint>
#include <vector>

class DeviceDef;

constexpr int32_t kDiscreteItemCount = 7;
constexpr int32_t kBarCount = 10;

// Day/Night family (types 8, 12, 15, 17, 18, 19, 22) or Hi/Med (the rest).
bool isDayNightFamily(int32_t devType);
// The discrete item names of the family; the Day/Night family's seventh is empty.
const char* discreteItemName(int32_t devType, int32_t i);
int32_t discreteItemCount(int32_t devType);

// Which list buttons a selection enables.
struct ListButtons {
  bool moveUp = false, moveDown = false, insert = false, append = false, remove = false;
};
ListButtons listButtonsFor(int32_t selected, int32_t count);

class DispEdit {
 public:
  explicit DispEdit(DeviceDef* device) : device_(device) {}

  void setReturnToDefault(bool on);
  void setBlank(bool on);
  void setBacklight(bool on);
  void setRotate(bool on);
  // Seconds edits: id 1186 blank, 1187 backlight, 1188 rotate, 1189 return.
  void setSeconds(int32_t id, int32_t seconds);
  void setDisplayBlock(bool on);
  void setKeypadLock(bool on);
  void setAdminLock(bool on);
  void setBrightness(bool on);
  void setDiscreteItem(int32_t i, bool on);
  void setBar(int32_t n, bool on);  // n from 1
  // On removes the bar blocks; no change notice of its own.
  void setAutoBargraph(bool on);
  bool hasBlock(const char* name);

  // Row edits, each first growing the list to hold row r.
  void setRowBlock(int32_t r, const char* name);
  void setRowCode(int32_t r, const char* code);
  void setRowTempUnit(int32_t r, uint8_t value);
  void setRowWrite(int32_t r, uint8_t value);
  void setRowAdmin(int32_t r, uint8_t value);
  void setRowUser(int32_t r, uint8_t value);

  // List buttons on the selected row; each returns the row to select
  // (unchanged when nothing moves).
  int32_t deleteRow(int32_t selected);
  int32_t insertRow(int32_t selected);
  int32_t appendRow(int32_t selected);
  int32_t moveUp(int32_t selected);
  int32_t moveDown(int32_t selected);
  // Copies the entries (not the options) to each target; every target and
  // the source get the change notice.
  void distribute(const std::vector<DeviceDef*>& targets);

 private:
  void notify();
  void addOutput(const char* name, int32_t channel);
  void removeNamed(const char* name);
  void addTyped(int32_t type, const char* name);

  DeviceDef* device_;
};
