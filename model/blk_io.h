// The physical I/O blocks (AI, AO, DI, DO, CI, FI, PIR) and the display
// blocks (DSP, LCDADMIN, LCDBRIGHTNESS).
#pragma once

#include "model/fncblkdef.h"

// Declares one definition class per physical I/O or display block, all built on IOFncBlkDef. Each
// can be made new, with the defaults given at its fields, or from a stored record through the
// pStreamR constructor, and save takes the writer for the way back. A new stored field therefore
// has to be handled in both the record constructor and save. Classes that hold a source block's
// name or a BlkParm also override getInputLinks and renameLink, which must cover the same fields
// so that links still match after a block is renamed.
class AIFncBlkDef : public IOFncBlkDef {
 public:
  int32_t inputType = 2;        // 0 to 9
  // 1023 is 0x3FF, bits 0 to 9 all set, so all ten types are open; a mask of 12 would leave types
  // 2 and 3.
  int32_t inputTypeMask = 1023;  // bit n: input type n may be chosen
  double inputLow = 0.0;
  double inputHigh = 100.0;
  BlkParm filter = BlkParm::none();

  // A plain int as third argument picks the mask overload below, because it matches int32_t
  // exactly; pass a uint8_t to set kind here.
  AIFncBlkDef(const char* name, int32_t channel, uint8_t kind = 0);
  // inputType becomes the lowest of bits 0 to 9 set in mask, or 0.
  AIFncBlkDef(const char* name, int32_t channel, int32_t mask, uint8_t kind = 0);
  explicit AIFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_AI; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class AOFncBlkDef : public IOFncBlkDef {
 public:
  // Zero-filled, so a new block starts with an empty name; the array size includes the terminator.
  char input[kBlockNameSize] = {};
  double outputLow = 0.0;
  double outputHigh = 100.0;
  int32_t outputType = 0;

  AOFncBlkDef(const char* name, int32_t channel, uint8_t kind = 0);
  explicit AOFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_AO; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

// Holds no link to another block, so the link methods of the base class stay in force.
class DIFncBlkDef : public IOFncBlkDef {
 public:
  int32_t normallyOpen = 0;

  DIFncBlkDef(const char* name, int32_t channel, uint8_t kind = 0);
  explicit DIFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_DI; }
  void save(pStreamW& w) override;
};

class DOFncBlkDef : public IOFncBlkDef {
 public:
  char input[kBlockNameSize] = {};

  DOFncBlkDef(const char* name, int32_t channel, uint8_t kind = 0);
  explicit DOFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_DO; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class CIFncBlkDef : public IOFncBlkDef {
 public:
  float unitsPerPulse = 1.0f;
  // The name of a block, not a BlkParm, so this field has no place for a typed constant.
  char reset[kBlockNameSize] = {};
  int32_t resetEdge = 0;

  CIFncBlkDef(const char* name, int32_t channel, uint8_t kind = 0);
  explicit CIFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_CI; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

// Has a scale factor but, unlike CI, no reset input and so no link overrides.
class FIFncBlkDef : public IOFncBlkDef {
 public:
  float unitsPerHz = 1.0f;

  FIFncBlkDef(const char* name, int32_t channel, uint8_t kind = 0);
  explicit FIFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_FI; }
  void save(pStreamW& w) override;
};

class PIRFncBlkDef : public IOFncBlkDef {
 public:
  double movementThreshold = 5.0;
  double nonMovementThreshold = 0.1;

  // Takes no channel, unlike the AI to FI constructors, so the caller has no say in it here.
  explicit PIRFncBlkDef(const char* name, uint8_t kind = 0);
  explicit PIRFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_PIR; }
  void save(pStreamW& w) override;
};

class DSPFncBlkDef : public IOFncBlkDef {
 public:
  char input[kBlockNameSize] = {};

  // Takes neither name nor channel; both are left to the constructor's own code.
  explicit DSPFncBlkDef(uint8_t kind = 0);
  explicit DSPFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_DSP; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class LCDADMINFncBlkDef : public IOFncBlkDef {
 public:
  // Starts as a wired parameter; as a BlkParm it belongs in both getInputLinks and renameLink.
  BlkParm unlock = BlkParm::wired();

  explicit LCDADMINFncBlkDef(uint8_t kind = 0);
  explicit LCDADMINFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_LCDADMIN; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class LCDBRIGHTNESSFncBlkDef : public IOFncBlkDef {
 public:
  BlkParm brightness = BlkParm::wired();
  // A second linkable parameter: the link methods have to handle it as well as brightness, or a
  // rename would leave one of them with the old name.
  BlkParm backlightMode = BlkParm::wired();

  explicit LCDBRIGHTNESSFncBlkDef(uint8_t kind = 0);
  explicit LCDBRIGHTNESSFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_LCDBRIGHTNESS; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};
