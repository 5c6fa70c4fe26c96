// Logic, selection, level and test blocks: AND, OR, SEL, SELD, LVD, TST.
#pragma once

#include "model/fncblkdef.h"

// AND and OR hold the same data; each type is its own class.
template <int32_t kType>
class TwoInputFncBlkDef : public FncBlkDef {
 public:
  // Both inputs start as wired parameters, with no constant preset.
  BlkParm inputA = BlkParm::wired();
  BlkParm inputB = BlkParm::wired();
  int32_t outputEdge = 0;

  // The template argument goes to the base class and also comes back from blockType, so the two
  // cannot disagree.
  explicit TwoInputFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(kType, name, kind) {}
  // Defined outside this header, like the other members without a body, so it is available for the
  // instantiated types only.
  explicit TwoInputFncBlkDef(pStreamR& record);
  int32_t blockType() override { return kType; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

// Tells including files not to instantiate the template themselves; one source file must hold the
// matching explicit instantiation. A third block type on this template needs both lines too.
extern template class TwoInputFncBlkDef<BT_AND>;
extern template class TwoInputFncBlkDef<BT_OR>;
using ANDFncBlkDef = TwoInputFncBlkDef<BT_AND>;
using ORFncBlkDef = TwoInputFncBlkDef<BT_OR>;

// Has three possible links: the two parameters and the selector name. getInputLinks and renameLink
// must agree on all three.
class SELFncBlkDef : public FncBlkDef {
 public:
  BlkParm inputA = BlkParm::wired();
  BlkParm inputB = BlkParm::wired();
  // Empty until a block is chosen; a plain name, so no constant can stand here as it can in a
  // BlkParm.
  char selector[kBlockNameSize] = {};
  int32_t selectorOption = 0;

  explicit SELFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_SEL, name, kind) {}
  explicit SELFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_SEL; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

// The digital selector: the fields of SEL and an output edge.
class SELDFncBlkDef : public FncBlkDef {
 public:
  // SELD does not derive from SEL, so a change to the fields they share has to be made in both
  // classes.
  BlkParm inputA = BlkParm::wired();
  BlkParm inputB = BlkParm::wired();
  char selector[kBlockNameSize] = {};
  int32_t selectorOption = 0;
  int32_t outputEdge = 0;

  explicit SELDFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_SELD, name, kind) {}
  explicit SELDFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_SELD; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

class LVDFncBlkDef : public FncBlkDef {
 public:
  BlkParm input = BlkParm::wired();
  // Starts as the typed constant 0.0 while input starts wired, so a new block compares against
  // zero until this is changed.
  BlkParm threshold = BlkParm::typed(0.0);
  int32_t outputEdge = 0;

  explicit LVDFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_LVD, name, kind) {}
  explicit LVDFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_LVD; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};

// Seven of its fields are settings with a BlkParm or a plain number. The six BlkParm ones can
// carry links, so the link methods have to consider each of them, including those that start as
// typed constants.
class TSTFncBlkDef : public FncBlkDef {
 public:
  BlkParm input = BlkParm::wired();
  BlkParm setPoint = BlkParm::wired();
  BlkParm deadbandOn = BlkParm::typed(0.0);
  BlkParm deadbandOff = BlkParm::typed(0.0);
  BlkParm hysteresis = BlkParm::typed(0.0);
  // Qualifies the hysteresis value, so the two have to be stored and changed together.
  int32_t hysteresisUnit = kUnitSeconds;
  // Held as a BlkParm and not as a flag, which is why the two choices are written as numbers.
  BlkParm action = BlkParm::typed(1.0);  // 1.0 direct, 0.0 reverse
  int32_t outputEdge = 0;

  explicit TSTFncBlkDef(const char* name, uint8_t kind = 0) : FncBlkDef(BT_TST, name, kind) {}
  explicit TSTFncBlkDef(pStreamR& record);
  int32_t blockType() override { return BT_TST; }
  BlkInputLinks getInputLinks() override;
  void save(pStreamW& w) override;
  void renameLink(const char* oldName, const char* newName) override;
};
