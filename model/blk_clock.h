// Clock and schedule blocks: CLK (weekly time switch), RTC (one item of the
// controller's clock) and SCH (start and end time per weekday).
#pragma once

#include "model/dayslots.h"
#include "model/fncblkdef.h"

struct ClockLine {
  uint8_t days[7] = {};  // Monday to Sunday, non-zero = selected
  DaySlots slots;

  // True when no slot is set or no day is selected.
  bool isEmpty() const;
};

class CLKFncBlkDef : public FncBlkDef {
 public:
  static constexpr int32_t kLines = 7;
  ClockLine lines[kLines];

  explicit CLKFncBlkDef(const char* name, uint8_t kind = 0);
  explicit CLKFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_CLK; }
  void save(pStreamW& w) override;
};

// The units of one clock item.
struct UnitPreset {
  const char* unitsText;
  int32_t format;
  float low;
  float high;
};

constexpr int32_t kRtcItemCount = 9;
extern const char* const rtcItems[kRtcItemCount];
extern const UnitPreset rtcItemUnits[kRtcItemCount];
// The text of an item; an item outside 0 to 8 reads as item 0 ("Year").
const char* rtcItemName(int32_t item);

class RTCFncBlkDef : public FncBlkDef {
 public:
  int32_t item = 0;

  explicit RTCFncBlkDef(const char* name, uint8_t kind = 0);
  explicit RTCFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_RTC; }
  void save(pStreamW& w) override;
  // Sets the item and its units preset; an item outside 0 to 8 does nothing.
  virtual void setItem(int32_t newItem);
};

class SCHFncBlkDef : public FncBlkDef {
 public:
  int32_t startMinutes[7];
  int32_t endMinutes[7];

  explicit SCHFncBlkDef(const char* name, uint8_t kind = 0);
  explicit SCHFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_SCH; }
  // The value register and the fourteen time registers behind it.
  bool usesRegister(int32_t r) override;
  std::vector<int32_t> getRegisters(int32_t base) override;
  void save(pStreamW& w) override;

 private:
  void clearTimes();
};

// "Mon:Wed, Fri" for a line's weekday set, cut to size - 1.
char* weekdaysText(const uint8_t days[7], char* buffer, int32_t size);
