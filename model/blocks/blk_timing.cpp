/*
 * Loads, saves and links the pulse, delay, pulse-width and counter blocks. Each constructor reads
 * the common part through FncBlkDef and then the block's own fields from a nested record, using
 * loadInput and loadUnit where older layouts differ. A duration and its time unit are stored side
 * by side, and save must keep that order. The counter takes its inputs as bare names, while the
 * other blocks use parameters that can hold a constant or a source.
 */
#include "model/blk_timing.h"

#include "qvtoolslib/pstream.h"

namespace {

constexpr int32_t kPULTag = 1110;  // the pulse block shares the LVD tag
constexpr int32_t kDLYTag = 1117;
constexpr int32_t kPWMTag = 1109;
constexpr int32_t kCTRTag = 1112;

// Records before version 104 held the input as a plain name.
void loadInput(pStreamR& r, BlkParm& input) {
  // The old form has no dynamic flag, so it is set here to mark the input as coming from the named
  // source.
  if (r.Version() < 104) {
    loadNameRecord(r, input.source);
    input.dynamic = true;
  } else {
    input.load(r);
  }
}

// Records before version 110 had no time units: seconds.
void loadUnit(pStreamR& r, int32_t& unit) {
  // For an older record this reads no bytes and leaves unit as the caller had it, so the next
  // field is still found in its place.
  if (r.Version() >= 110) loadTimeUnit(r, unit);
}

}  // namespace

// PUL

PULFncBlkDef::PULFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  // Set before loading, so the record's own width can still replace it.
  pulseWidth.constant = 0.0;
  pStreamR r(record);
  loadInput(r, input);
  pulseWidth.load(r);
  // Has to come directly after the width. From version 110 the unit lies between the width and the
  // slope, and skipping it would shift both fields that follow.
  loadUnit(r, pulseWidthUnit);
  r.ReadInt(slope);
  r.ReadInt(shape);
}

void PULFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kPULTag, kBlockRecordVersion);
  input.save(c);
  pulseWidth.save(c);
  saveTimeUnit(c, pulseWidthUnit);
  c.PutInt(slope);
  c.PutInt(shape);
}

BlkInputLinks PULFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.5);
  addParmLink(links, pulseWidth, 4, 0.5);
  return links;
}

void PULFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameParmSource(input, oldName, newName);
  renameParmSource(pulseWidth, oldName, newName);
}

// DLY

DLYFncBlkDef::DLYFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  onDelay.constant = 0.0;
  offDelay.constant = 0.0;
  pStreamR r(record);
  loadInput(r, input);
  onDelay.load(r);
  loadUnit(r, onDelayUnit);
  offDelay.load(r);
  loadUnit(r, offDelayUnit);
  // Records up to version 104 end after the off delay, so outputEdge keeps its initial value.
  if (r.Version() > 104) r.ReadInt(outputEdge);
}

void DLYFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kDLYTag, kBlockRecordVersion);
  input.save(c);
  onDelay.save(c);
  // Each delay has its own unit, so an on delay in seconds can go with an off delay in minutes.
  saveTimeUnit(c, onDelayUnit);
  offDelay.save(c);
  saveTimeUnit(c, offDelayUnit);
  c.PutInt(outputEdge);
}

BlkInputLinks DLYFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.5);
  addParmLink(links, onDelay, 4, 0.33);
  addParmLink(links, offDelay, 4, 0.66);
  return links;
}

void DLYFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameParmSource(input, oldName, newName);
  renameParmSource(onDelay, oldName, newName);
  renameParmSource(offDelay, oldName, newName);
}

// PWM

PWMFncBlkDef::PWMFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  input = BlkParm::none();
  cycleTime = BlkParm::none();
  pStreamR r(record);
  // Unlike PUL and DLY, the input is read as a full parameter at every version, without the
  // plain-name form.
  input.load(r);
  cycleTime.load(r);
  loadUnit(r, cycleTimeUnit);
  if (r.Version() > 104) r.ReadInt(outputEdge);
}

void PWMFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kPWMTag, kBlockRecordVersion);
  input.save(c);
  cycleTime.save(c);
  saveTimeUnit(c, cycleTimeUnit);
  c.PutInt(outputEdge);
}

void PWMFncBlkDef::getExpressionText(ExpressionText& text) const {
  int32_t n = 0;
  // Copies the part of the source name from index kExpressionFrom up to the terminator or the end
  // of the field. The target needs room for kBlockNameSize - kExpressionFrom characters plus the
  // terminator added below.
  for (int32_t j = kExpressionFrom; j < kBlockNameSize && input.source[j] != '\0'; ++j) text[n++] = input.source[j];
  text[n] = '\0';
}

BlkInputLinks PWMFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.5);
  addParmLink(links, cycleTime, 4, 0.5);
  return links;
}

void PWMFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameParmSource(input, oldName, newName);
  renameParmSource(cycleTime, oldName, newName);
}

// CTR

CTRFncBlkDef::CTRFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  // The count input comes before the reset input, and the edges follow in the same order. Both
  // names have the same form, so swapping the reads would exchange the inputs without an error.
  loadNameRecord(r, countInput);
  loadNameRecord(r, resetInput);
  r.ReadInt(countEdge);
  r.ReadInt(resetEdge);
  // The flag was added at the end in version 118, so older records load unchanged and keep the
  // default.
  if (r.Version() >= 118) r.ReadBool(nonVolatile);
}

void CTRFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kCTRTag, kBlockRecordVersion);
  saveNameRecord(c, countInput);
  saveNameRecord(c, resetInput);
  c.PutInt(countEdge);
  c.PutInt(resetEdge);
  c.PutByte(nonVolatile ? 1 : 0);
}

BlkInputLinks CTRFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addNameLink(links, countInput, 1, 0.5);
  addNameLink(links, resetInput, 4, 0.5);
  return links;
}

void CTRFncBlkDef::renameLink(const char* oldName, const char* newName) {
  // Both inputs are tested, since one source may drive counting and reset at once.
  renameSourceName(countInput, oldName, newName);
  renameSourceName(resetInput, oldName, newName);
}
