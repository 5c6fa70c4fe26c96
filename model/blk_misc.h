// Table (TBL), text (TXT), snapshot (SNP), e-mail (EM), weather (WV, WFV)
// and system value (SYS) blocks.
#pragma once

#include <vector>

#include "model/blk_clock.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/namelist.h"

constexpr int32_t kPointTableTag = 1005;
constexpr int32_t kPointTableVersion = 101;
constexpr int32_t kPointTextSize = 8192;

struct CurvePoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct CurvePoints {
  char text[kPointTextSize] = {};
  std::vector<CurvePoint> points;  // sorted by x, no two equal x
};
void curvePointsText(CurvePoints& points);
void curvePointsParse(CurvePoints& points, const char* text);

struct LabelEntry {
  static constexpr int kLabelSize = 256;
  float value = 0.0f;
  char label[kLabelSize] = {};
};

struct LabelTable {
  char text[kPointTextSize] = {};
  std::vector<LabelEntry> entries;  // sorted by value, no two equal values
};
void tablePointsText(LabelTable& labels);
void tablePointsParse(LabelTable& labels, const char* text);
// Lines "value,label" into the block's display states and its scale (from
// the first to the last state); the units text and format stay.
void scalePointsParse(FncBlkDef& block, const char* text);

class TBLFncBlkDef : public FncBlkDef {
 public:
  char input[kBlockNameSize] = {};
  CurvePoints points;

  explicit TBLFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_TBL, name, kind) {}
  explicit TBLFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_TBL; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class TXTFncBlkDef : public FncBlkDef {
 public:
  BlkParm input = BlkParm::wired();
  LabelTable labels;

  explicit TXTFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_TXT, name, kind) {}
  // The units are rebuilt from the labels: states, scale, format 0, no text.
  explicit TXTFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_TXT; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class SNPFncBlkDef : public FncBlkDef {
 public:
  int32_t maxRecords = 10;
  CountedPtr<NameList> points;
  char trigger[kBlockNameSize] = {};
  int32_t triggerSlope = 0;

  explicit SNPFncBlkDef(const char* name, uint8_t kind = 0);
  explicit SNPFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_SNP; }
  // The value register and maxRecords x (points + 6) registers behind it.
  bool usesRegister(int32_t r) override;
  std::vector<int32_t> getRegisters(int32_t base) override;
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;

 private:
  int64_t span() const;
};

class EMFncBlkDef : public FncBlkDef {
 public:
  static constexpr int kAddressSize = 256;
  static constexpr int kMessageSize = 4046;
  char to[kAddressSize] = {};
  char title[kAddressSize] = {};
  char message[kMessageSize] = {};
  char trigger[kBlockNameSize] = {};
  int32_t triggerEdge = 0;

  explicit EMFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_EM, name, kind) {}
  explicit EMFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_EM; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

constexpr int32_t kLocationSize = 64;
constexpr int32_t kWeatherItemCount = 6;
constexpr int32_t kForecastItemCount = 3;
constexpr int32_t kForecastDayCount = 3;
extern const char* const weatherItems[kWeatherItemCount];
extern const char* const forecastItems[kForecastItemCount];
extern const char* const forecastDays[kForecastDayCount];
// Texts of stored items and days; out of range they read as entry 0.
const char* weatherItemName(int32_t item);
const char* forecastItemName(int32_t item);
const char* forecastDayName(int32_t day);

class WVFncBlkDef : public FncBlkDef {
 public:
  int32_t item = 0;
  char location[kLocationSize] = {};
  bool validated = false;

  explicit WVFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_WV, name, kind) {}
  explicit WVFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_WV; }
  void save(pStreamW& w) override;
};

class WFVFncBlkDef : public FncBlkDef {
 public:
  int32_t item = 0;
  int32_t day = 0;
  char location[kLocationSize] = {};
  bool validated = false;

  explicit WFVFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_WFV, name, kind) {}
  explicit WFVFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_WFV; }
  void save(pStreamW& w) override;
};

// One system value of a device family.
struct SysItemEntry {
  char name[256] = {};
  int32_t index = -1;
  UnitPreset units = {"", 0, 0.0f, 100.0f};
};

// The number of system values of a device type, and entry i of its list
// (index -1 when i is outside the list).
int32_t sysItemCount(int32_t deviceTypeId);
SysItemEntry sysItemEntry(int32_t deviceTypeId, int32_t i);
// The name of a stored item; outside the list it reads as item 0.
const char* sysItemName(int32_t deviceTypeId, int32_t item);

class SYSFncBlkDef : public FncBlkDef {
 public:
  int32_t item = 0;

  explicit SYSFncBlkDef(const char* name, uint8_t kind = 0);
  explicit SYSFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_SYS; }
  void save(pStreamW& w) override;
  // Takes the entry's units (the state list stays) and its index; a
  // negative index does nothing.
  void setSource(const SysItemEntry& entry);
};
