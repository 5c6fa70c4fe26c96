/*
 * Builds, loads and saves the input, output and display blocks that share IOFncBlkDef. The base
 * class reads and writes its part first; each block then keeps its own fields in one child record,
 * whose fields have no labels and are known by their order alone. A constructor and its save must
 * therefore list the fields alike, and a field added later needs a version test for older records.
 * Where a block can be fed by others, getInputLinks reports the sources and renameLink keeps them
 * right when a source block is renamed.
 */
#include "model/blk_io.h"

#include "qvtoolslib/pstream.h"

namespace {

// The tags are written by save; the loading constructors take the next child record without
// comparing its tag.
constexpr int32_t kAITag = 1101;
constexpr int32_t kAOTag = 1102;
constexpr int32_t kDITag = 1103;
constexpr int32_t kDOTag = 1104;
constexpr int32_t kPIRTag = 1116;
constexpr int32_t kCITag = 1134;
constexpr int32_t kFITag = 1135;
constexpr int32_t kDSPTag = 1102;  // the display block shares the AO tag
constexpr int32_t kLCDADMINTag = 1139;
constexpr int32_t kLCDBRIGHTNESSTag = 1140;

// Returns the number of the lowest set bit: a mask of 12 (bits 2 and 3) gives 2. Bits above 9 are
// ignored, and a mask without a usable bit gives type 0.
int32_t lowestTypeOf(int32_t mask) {
  for (int32_t bit = 0; bit <= 9; ++bit) {
    if (mask & (1 << bit)) return bit;
  }
  return 0;
}

}  // namespace

// AI

AIFncBlkDef::AIFncBlkDef(const char* name, int32_t channel, uint8_t kind)
    : IOFncBlkDef(BT_AI, name, channel, kind) {
  filter.setSource(kNoSource);
}

AIFncBlkDef::AIFncBlkDef(const char* name, int32_t channel, int32_t mask, uint8_t kind)
    : AIFncBlkDef(name, channel, kind) {
  inputTypeMask = mask;
  // Starts with a type the mask allows; with a mask of 512 that is type 9.
  inputType = lowestTypeOf(mask);
}

AIFncBlkDef::AIFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  // Comes before the read because records up to version 119 hold no source name, and the filter
  // would otherwise keep an empty one.
  filter.setSource(kNoSource);
  pStreamR r(record);
  r.ReadInt(inputType);
  // For old records the mask is widened further down: a stored 3 becomes 3 + 512 = 515.
  r.ReadInt(inputTypeMask);
  r.ReadDouble(inputLow);
  r.ReadDouble(inputHigh);
  // Newer records hold the filter as a full parameter record, older ones as a plain whole number.
  if (r.Version() > 119) {
    filter.load(r);
  } else {
    int32_t constant = 0;
    // The constant is a double, so the number is read into an integer first. It is taken when all
    // four bytes were there; otherwise the filter keeps its default.
    if (r.ReadInt(constant) == 4) filter.constant = constant;
  }
  // Input type 9 came after version 108 and is allowed on every old input.
  if (r.Version() <= 108) inputTypeMask |= 512;
}

void AIFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kAITag, kBlockRecordVersion);
  c.PutInt(inputType);
  c.PutInt(inputTypeMask);
  c.PutDouble(inputLow);
  c.PutDouble(inputHigh);
  // Written as a parameter record, which fits the version 120 given to this child: on loading,
  // that version takes the newer branch.
  filter.save(c);
}

BlkInputLinks AIFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, filter, 2, 0.75);
  return links;
}

void AIFncBlkDef::renameLink(const char* oldName, const char* newName) {
  // Uses the plain name rule on a parameter's source, so a blank new name is not turned into
  // "--none--" as renameParmSource would do.
  renameSourceName(filter.source, oldName, newName);
}

// AO

AOFncBlkDef::AOFncBlkDef(const char* name, int32_t channel, uint8_t kind)
    : IOFncBlkDef(BT_AO, name, channel, kind) {}

AOFncBlkDef::AOFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  loadNameRecord(r, input);
  r.ReadDouble(outputLow);
  r.ReadDouble(outputHigh);
  // Records up to version 112 end before this field, so the output type keeps its default.
  if (r.Version() > 112) r.ReadInt(outputType);
}

void AOFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kAOTag, kBlockRecordVersion);
  saveNameRecord(c, input);
  c.PutDouble(outputLow);
  c.PutDouble(outputHigh);
  c.PutInt(outputType);
}

BlkInputLinks AOFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  // The link points at the block's own name field, so it is valid while the block lives unchanged.
  // The name is tested for being empty and nothing else.
  addNameLink(links, input, 1, 0.5);
  return links;
}

void AOFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(input, oldName, newName);
}

// DI

DIFncBlkDef::DIFncBlkDef(const char* name, int32_t channel, uint8_t kind)
    : IOFncBlkDef(BT_DI, name, channel, kind) {}

DIFncBlkDef::DIFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  // The version is that of the block's own child record, not of the record around it.
  if (r.Version() > 102) {
    r.ReadInt(normallyOpen);
  } else {
    normallyOpen = 1;  // inputs were normally open before the option came
  }
}

void DIFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kDITag, kBlockRecordVersion);
  c.PutInt(normallyOpen);
}

// DO

DOFncBlkDef::DOFncBlkDef(const char* name, int32_t channel, uint8_t kind)
    : IOFncBlkDef(BT_DO, name, channel, kind) {}

DOFncBlkDef::DOFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  loadNameRecord(r, input);
}

void DOFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kDOTag, kBlockRecordVersion);
  saveNameRecord(c, input);
}

BlkInputLinks DOFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addNameLink(links, input, 1, 0.5);
  return links;
}

void DOFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(input, oldName, newName);
}

// CI

CIFncBlkDef::CIFncBlkDef(const char* name, int32_t channel, uint8_t kind)
    : IOFncBlkDef(BT_CI, name, channel, kind) {
  // Presets for a new block; a loaded one does not pass through here and keeps the units it was
  // saved with.
  units.setUnitsText("Cnts");
  units.high = 10000.0f;
}

CIFncBlkDef::CIFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  r.ReadFloat(unitsPerPulse);
  // The name is a nested record between two plain fields, so it has to be read at exactly this
  // point, after the float and before the edge.
  loadNameRecord(r, reset);
  r.ReadInt(resetEdge);
}

void CIFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kCITag, kBlockRecordVersion);
  c.PutFloat(unitsPerPulse);
  saveNameRecord(c, reset);
  c.PutInt(resetEdge);
}

BlkInputLinks CIFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addNameLink(links, reset, 2, 0.7);
  return links;
}

void CIFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(reset, oldName, newName);
}

// FI

FIFncBlkDef::FIFncBlkDef(const char* name, int32_t channel, uint8_t kind)
    : IOFncBlkDef(BT_FI, name, channel, kind) {
  units.setUnitsText("Hz");
  units.high = 500.0f;
}

FIFncBlkDef::FIFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  r.ReadFloat(unitsPerHz);
}

void FIFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kFITag, kBlockRecordVersion);
  c.PutFloat(unitsPerHz);
}

// PIR

PIRFncBlkDef::PIRFncBlkDef(const char* name, uint8_t kind) : IOFncBlkDef(BT_PIR, name, -1, kind) {
  units.setUnitsText("m/sec");
  units.format = 1;
  units.low = 0.0f;
  units.high = 100.0f;
}

PIRFncBlkDef::PIRFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  // Tests the outer record before a child is opened: up to version 101 the thresholds are not read
  // and keep their defaults. Moving the test below the next line would consume a record first.
  if (record.Version() <= 101) return;
  pStreamR r(record);
  r.ReadDouble(movementThreshold);
  r.ReadDouble(nonMovementThreshold);
}

void PIRFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kPIRTag, kBlockRecordVersion);
  c.PutDouble(movementThreshold);
  c.PutDouble(nonMovementThreshold);
}

// DSP

DSPFncBlkDef::DSPFncBlkDef(uint8_t kind) : IOFncBlkDef(BT_DSP, "LCD", -1, kind) {}

DSPFncBlkDef::DSPFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  loadNameRecord(r, input);
}

void DSPFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  // The tag equals that of AO, but this body holds just the input name, without the range and type
  // of an AO block. The tag alone does not tell the two apart.
  pStreamWChild c(w, kDSPTag, kBlockRecordVersion);
  saveNameRecord(c, input);
}

BlkInputLinks DSPFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addNameLink(links, input, 1, 0.5);
  return links;
}

void DSPFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(input, oldName, newName);
}

// LCDADMIN

LCDADMINFncBlkDef::LCDADMINFncBlkDef(uint8_t kind) : IOFncBlkDef(BT_LCDADMIN, "Admin", -1, kind) {}

LCDADMINFncBlkDef::LCDADMINFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  unlock.load(r);
}

void LCDADMINFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kLCDADMINTag, kBlockRecordVersion);
  unlock.save(c);
}

BlkInputLinks LCDADMINFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  // Unlike a plain input name, a parameter gives a link only while it is dynamic, so a typed-in
  // constant shows no connection.
  addParmLink(links, unlock, 1, 0.5);
  return links;
}

void LCDADMINFncBlkDef::renameLink(const char* oldName, const char* newName) {
  // A null or blank new name leaves the parameter with the source "--none--".
  renameParmSource(unlock, oldName, newName);
}

// LCDBRIGHTNESS

LCDBRIGHTNESSFncBlkDef::LCDBRIGHTNESSFncBlkDef(uint8_t kind)
    : IOFncBlkDef(BT_LCDBRIGHTNESS, "LBR", -1, kind) {}

LCDBRIGHTNESSFncBlkDef::LCDBRIGHTNESSFncBlkDef(pStreamR& record) : IOFncBlkDef(record) {
  pStreamR r(record);
  // Both parameters are stored as the same kind of record, so only their order tells brightness
  // from backlight mode. Swapping the two loads would exchange the values without any error.
  brightness.load(r);
  backlightMode.load(r);
}

void LCDBRIGHTNESSFncBlkDef::save(pStreamW& w) {
  IOFncBlkDef::save(w);
  pStreamWChild c(w, kLCDBRIGHTNESSTag, kBlockRecordVersion);
  brightness.save(c);
  backlightMode.save(c);
}

BlkInputLinks LCDBRIGHTNESSFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  // Both links enter on side 1, at 0.3 and 0.6 of it, which keeps them apart on the glyph.
  addParmLink(links, brightness, 1, 0.3);
  addParmLink(links, backlightMode, 1, 0.6);
  return links;
}

void LCDBRIGHTNESSFncBlkDef::renameLink(const char* oldName, const char* newName) {
  // Both are tried because one source block may feed both parameters.
  renameParmSource(brightness, oldName, newName);
  renameParmSource(backlightMode, oldName, newName);
}
