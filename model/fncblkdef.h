// FncBlkDef: the definition of one function block of a device's program -
// the block-type table, the fields every block has, its record, and the
// factory, reader, writer and deep copy of blocks of all 40 types.
#pragma once

#include <cstdint>
#include <vector>

#include "model/blkparm.h"
#include "model/blkunits.h"
#include "model/qvdef.h"
#include "model/textfield.h"
#include "qvtoolslib/countedptr.h"

class FncBlkDef;

// Block type ids.
enum BlockType : int32_t {
  BT_NULL = 0, BT_AI = 1, BT_AO = 2, BT_DI = 3, BT_DO = 4, BT_AV = 5, BT_DV = 6, BT_FX = 7,
  BT_PID = 8, BT_PWM = 9, BT_LVD = 10, BT_PUL = 11, BT_CTR = 12, BT_SYS = 13, BT_RAV = 14,
  BT_RDV = 15, BT_PIR = 16, BT_SEL = 17, BT_SELD = 18, BT_TST = 19, BT_AND = 20, BT_OR = 21,
  BT_DLY = 22, BT_TBL = 23, BT_DSP = 24, BT_CLK = 25, BT_SNP = 26, BT_WV = 27, BT_WFV = 28,
  BT_TXT = 29, BT_SCAN = 30, BT_FXD = 31, BT_RTC = 32, BT_SCH = 33, BT_CI = 34, BT_FI = 35,
  BT_WAV = 36, BT_WDV = 37, BT_EM = 38, BT_LCDADMIN = 39, BT_LCDBRIGHTNESS = 40,
};
constexpr int32_t kBlockTypeCount = 41;

// Block type flags.
enum BlockTypeFlag : int32_t {
  BF_PHYSICAL_INPUT = 1,
  BF_PHYSICAL_OUTPUT = 2,
  BF_DIGITAL = 4,
  BF_ANALOG = 8,
  BF_NON_VOLATILE = 16,
  BF_TEXT = 32,
  BF_REMOTE_READ = 64,
};

extern const char* const blockTypeCodes[kBlockTypeCount];
extern const int32_t blockTypeFlags[kBlockTypeCount];

constexpr int32_t kBlockRecordTagBase = 1100;
constexpr int32_t kCommonRecordTag = 1007;
constexpr int32_t kChannelRecordTag = 1008;
constexpr int32_t kUnsetRegister = -2147483646;  // 0x80000002
constexpr int32_t kDescriptionSize = 1024;

// What a block knows of the device that owns it.
class FncBlkDefParent {
 public:
  virtual ~FncBlkDefParent() = default;
  // The device's cord extended to the block; returns out.
  virtual DefCord& getBlockCord(DefCord& out, FncBlkDef* block) = 0;
};

class FncBlkDef : public QVDef {
 public:
  int32_t canvasX = 0;
  int32_t canvasY = 0;
  FncBlkDefParent* parent = nullptr;  // the owning device, not owned
  char blockName[kBlockNameSize] = {};
  int32_t reg = kUnsetRegister;  // Modbus register from 1; negative: none
  bool acceptBroadcasts = false;
  BlkUnits units;
  uint8_t reserved = 0;
  bool manualOverride = false;
  uint32_t stamp = 0;
  int32_t registerFormat = 0;  // 0 Int16, 1 Float32 (two registers)
  RareText<kDescriptionSize> description;  // most blocks have none

  ~FncBlkDef() override = default;
  const char* getName() override { return blockName; }
  int32_t cordLevel() override { return kCordBlock; }
  void getCord(DefCord& out) override;
  virtual void renameCordRef(DefCord oldCord, DefCord newCord);
  virtual int32_t blockType() = 0;
  virtual bool isNonVolatile();
  virtual bool isDigital();
  virtual bool usesRegister(int32_t r);
  virtual std::vector<int32_t> getRegisters(int32_t base);
  virtual BlkInputLinks getInputLinks();
  // Writes the block body into the block record.
  virtual void save(pStreamW& w);
  virtual void renameLink(const char* oldName, const char* newName);
  virtual int32_t alwaysZero() { return 0; }

  void setBlockName(const char* name) { setFixedText(blockName, name, kBlockNameSize); }
  void setDescription(const char* text) { description.assignCleared(text); }

 protected:
  // A new block of a type: defaults, the first 15 characters of name, a new stamp.
  FncBlkDef(int32_t typeId, const char* name, uint8_t kind);
  // The QVDef part and the common record of a block record.
  explicit FncBlkDef(pStreamR& record);
};

// Base of the blocks bound to a physical channel or to the device's display.
class IOFncBlkDef : public FncBlkDef {
 public:
  int32_t channel = -1;
  void save(pStreamW& w) override;

 protected:
  IOFncBlkDef(int32_t typeId, const char* name, int32_t channel, uint8_t kind);
  explicit IOFncBlkDef(pStreamR& record);
};

int32_t blockTypeFlagsOf(int32_t typeId);
int32_t blockFlagsOf(FncBlkDef* block);
bool isDigitalType(int32_t typeId);
// The short code of a type ("NULL" out of range).
const char* blockTypeCodeOf(int32_t typeId);
// The physical channel of an I/O block, -1 for other blocks.
int32_t blockChannelOf(FncBlkDef* block);

// The default block of a type; null for the physical I/O types, which the
// device makes with their channels, and for unknown ids.
FncBlkDef* newBlockDef(int32_t typeId, const char* name, uint8_t kind);
// The block of the next child record (tag 1100 + type id); null for any
// other tag.
FncBlkDef* loadBlockDef(pStreamR& parent);
void saveBlockDef(pStreamW& parent, FncBlkDef* block);
// A deep copy through a memory stream, with a new stamp and no parent.
FncBlkDef* copyBlockDef(FncBlkDef* block);
// The order in which a device keeps its blocks.
bool blockOrderLess(FncBlkDef* a, FncBlkDef* b);
// The least common cord level of a list of definitions.
int32_t commonCordLevel(const std::vector<QVDef*>& defs);
