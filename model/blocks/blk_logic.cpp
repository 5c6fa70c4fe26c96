/*
 * Loads, saves, links and renames the logic, selector, threshold and test blocks. Each record
 * constructor lets FncBlkDef read the common part, then opens a nested reader for the block's own
 * fields and checks versions to accept older layouts. The save methods write the current layout
 * only, in the order the constructor's newest path reads it, so both must change together.
 * getInputLinks and renameLink cover the same inputs of a block: one lists the sources, the other
 * replaces a source name in place.
 */
#include "model/blk_logic.h"

#include "qvtoolslib/pstream.h"

namespace {

// Several block types write this tag, so the tag alone does not tell which type a record holds.
constexpr int32_t kSharedTag = 1117;  // AND, OR, SEL, SELD, TST (and DLY)
constexpr int32_t kLVDTag = 1110;

// Records before version 104 held the two inputs as plain names.
void loadInputs(pStreamR& r, BlkParm& a, BlkParm& b) {
  // A plain name carries no dynamic flag, so the flag is set by hand here. Version 103 takes this
  // branch, version 104 the full parameter one.
  if (r.Version() < 104) {
    loadNameRecord(r, a.source);
    loadNameRecord(r, b.source);
    a.dynamic = true;
    b.dynamic = true;
  } else {
    a.load(r);
    b.load(r);
  }
}

// SEL and SELD share this, which keeps their links alike. The selector is a bare name and not a
// BlkParm, hence addNameLink.
void selectorLinks(BlkInputLinks& links, const BlkParm& a, const BlkParm& b, const char* selector) {
  addParmLink(links, a, 1, 0.33);
  addParmLink(links, b, 1, 0.66);
  addNameLink(links, selector, 4, 0.5);
}

void renameSelector(BlkParm& a, BlkParm& b, char* selector, const char* oldName, const char* newName) {
  renameParmSource(a, oldName, newName);
  renameParmSource(b, oldName, newName);
  renameSourceName(selector, oldName, newName);
}

}  // namespace

// AND, OR

template <int32_t kType>
TwoInputFncBlkDef<kType>::TwoInputFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  loadInputs(r, inputA, inputB);
  r.ReadInt(outputEdge);
}

template <int32_t kType>
void TwoInputFncBlkDef<kType>::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSharedTag, kBlockRecordVersion);
  inputA.save(c);
  inputB.save(c);
  c.PutInt(outputEdge);
}

template <int32_t kType>
BlkInputLinks TwoInputFncBlkDef<kType>::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, inputA, 1, 0.33);
  addParmLink(links, inputB, 1, 0.66);
  return links;
}

template <int32_t kType>
void TwoInputFncBlkDef<kType>::renameLink(const char* oldName, const char* newName) {
  renameParmSource(inputA, oldName, newName);
  renameParmSource(inputB, oldName, newName);
}

// The member bodies live in this .cpp, so each kType in use needs an explicit instantiation here,
// or the program will not link.
template class TwoInputFncBlkDef<BT_AND>;
template class TwoInputFncBlkDef<BT_OR>;

// SEL

SELFncBlkDef::SELFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  // Set before the version test, because the early return leaves the inputs exactly as they are
  // here.
  inputA = BlkParm::none();
  inputB = BlkParm::none();
  // This tests the outer record, before the nested one is opened. Up to version 102 nothing more
  // is read and both inputs stay none.
  if (record.Version() <= 102) return;
  pStreamR r(record);
  inputA.load(r);
  inputB.load(r);
  loadNameRecord(r, selector);
  r.ReadInt(selectorOption);
}

void SELFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSharedTag, kBlockRecordVersion);
  inputA.save(c);
  inputB.save(c);
  saveNameRecord(c, selector);
  c.PutInt(selectorOption);
}

BlkInputLinks SELFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  selectorLinks(links, inputA, inputB, selector);
  return links;
}

void SELFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSelector(inputA, inputB, selector, oldName, newName);
}

// SELD

SELDFncBlkDef::SELDFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  loadInputs(r, inputA, inputB);
  loadNameRecord(r, selector);
  r.ReadInt(selectorOption);
  // Records up to version 104 end after selectorOption, so outputEdge keeps its initial value for
  // them.
  if (r.Version() > 104) r.ReadInt(outputEdge);
}

void SELDFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSharedTag, kBlockRecordVersion);
  inputA.save(c);
  inputB.save(c);
  saveNameRecord(c, selector);
  c.PutInt(selectorOption);
  c.PutInt(outputEdge);
}

BlkInputLinks SELDFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  selectorLinks(links, inputA, inputB, selector);
  return links;
}

void SELDFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSelector(inputA, inputB, selector, oldName, newName);
}

// LVD

LVDFncBlkDef::LVDFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  input = BlkParm::none();
  threshold = BlkParm::none();
  pStreamR r(record);
  input.load(r);
  threshold.load(r);
  if (r.Version() > 104) r.ReadInt(outputEdge);
}

void LVDFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kLVDTag, kBlockRecordVersion);
  input.save(c);
  threshold.save(c);
  c.PutInt(outputEdge);
}

BlkInputLinks LVDFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.5);
  addParmLink(links, threshold, 4, 0.5);
  return links;
}

void LVDFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameParmSource(input, oldName, newName);
  renameParmSource(threshold, oldName, newName);
}

// TST

TSTFncBlkDef::TSTFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  input = setPoint = deadbandOn = deadbandOff = hysteresis = BlkParm::none();
  // Stays in force when an old record yields no action value below.
  action = BlkParm::typed(1.0);
  pStreamR r(record);
  const int32_t v = r.Version();
  input.load(r);
  setPoint.load(r);
  deadbandOn.load(r);
  hysteresis.load(r);
  if (v < 110) {
    int32_t a = 0;
    // Older records hold the action as a bare integer. Only a full read of 4 bytes counts: a
    // stored 3 makes the constant 3.0, a short read leaves 1.0.
    if (r.ReadInt(a) == 4) action.constant = a;
  } else {
    loadTimeUnit(r, hysteresisUnit);
    action.load(r);
  }
  // Version 110 has the extra parameter and no edge, versions 105 to 109 and 111 onwards have the
  // edge, and 104 and earlier have neither. The right one must be consumed here, since deadbandOff
  // follows in the same stream.
  if (v == 110) {
    // Version 110 kept one more parameter here; it has no meaning now.
    BlkParm dropped;
    dropped.load(r);
  } else if (v > 104) {
    r.ReadInt(outputEdge);
  }
  if (v < 110) {
    // Older records carry a single deadband, so its constant serves both sides: 2.5 for on gives
    // 2.5 for off.
    deadbandOff.constant = deadbandOn.constant;
  } else {
    deadbandOff.load(r);
  }
}

void TSTFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSharedTag, kBlockRecordVersion);
  input.save(c);
  setPoint.save(c);
  deadbandOn.save(c);
  hysteresis.save(c);
  saveTimeUnit(c, hysteresisUnit);
  action.save(c);
  c.PutInt(outputEdge);
  // Written last, after the edge, because that is where the constructor reads it.
  deadbandOff.save(c);
}

BlkInputLinks TSTFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.5);
  addParmLink(links, setPoint, 4, 0.33);
  addParmLink(links, deadbandOn, 4, 0.66);
  addParmLink(links, deadbandOff, 4, 0.66);
  addParmLink(links, hysteresis, 4, 0.82);
  addParmLink(links, action, 8, 0.82);
  return links;
}

void TSTFncBlkDef::renameLink(const char* oldName, const char* newName) {
  // These are the six parameters getInputLinks reports; a new input has to be added in both
  // places.
  for (BlkParm* p : {&input, &setPoint, &deadbandOn, &deadbandOff, &hysteresis, &action}) {
    renameParmSource(*p, oldName, newName);
  }
}
