/*
 * Loads, saves and links the PID block and the expression blocks. PID has a fixed set of
 * parameters that its methods walk in record order, with later additions placed behind the older
 * fields. An expression block has no input fields: getInputLinks scans the expression text for
 * identifiers and rebuilds inputNames on each call, and renameLink edits the text itself. After a
 * rename, inputNames is therefore out of date until getInputLinks runs again.
 */
#include "model/blk_pidfx.h"

#include <cstring>
#include <string>

#include "model/fx/fxparser.h"
#include "model/textfield.h"
#include "qvtoolslib/pstream.h"

namespace {

constexpr int32_t kPIDTag = 1108;

}  // namespace

// PID

PIDFncBlkDef::PIDFncBlkDef(const char* name, uint8_t kind) : FncBlkDef(BT_PID, name, kind) {
  units.setUnitsText("%");
  units.format = 0;
  units.low = 0.0f;
  units.high = 100.0f;
}

PIDFncBlkDef::PIDFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  // rampRate and enable are not in this list, so for records up to version 103 they keep their
  // class defaults.
  for (BlkParm* p : {&pv, &setPoint, &proportional, &integral, &derivative, &deadbandIncreasing,
                     &deadbandDecreasing, &action}) {
    *p = BlkParm::none();
  }
  pStreamR r(record);
  const int32_t v = r.Version();
  for (BlkParm* p : {&pv, &setPoint, &proportional, &integral, &derivative, &deadbandIncreasing}) {
    p->load(r);
  }
  if (v < 110) {
    int32_t a = 0;
    // Before version 110 the action was a bare integer. The constant changes only if all 4 bytes
    // were read.
    if (r.ReadInt(a) == 4) action.constant = a;
  } else {
    action.load(r);
  }
  if (v > 103) {
    rampRate.load(r);
    enable.load(r);
    r.ReadInt(rampOption);
    r.ReadFloat(rampTime);
    r.ReadBool(rampTimeInMinutes);
  }
  // Read last although it pairs with deadbandIncreasing, because save puts it at the end. Before
  // version 110 it stays none.
  if (v > 109) deadbandDecreasing.load(r);
}

void PIDFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kPIDTag, kBlockRecordVersion);
  // The order is the file format: the constructor reads these back one by one, so a parameter must
  // not be moved within the list.
  for (BlkParm* p : {&pv, &setPoint, &proportional, &integral, &derivative, &deadbandIncreasing,
                     &action, &rampRate, &enable}) {
    p->save(c);
  }
  c.PutInt(rampOption);
  c.PutFloat(rampTime);
  c.PutByte(rampTimeInMinutes ? 1 : 0);
  deadbandDecreasing.save(c);
}

BlkInputLinks PIDFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, pv, 1, 0.5);
  addParmLink(links, setPoint, 4, 0.5);
  addParmLink(links, enable, 4, 0.75);
  addParmLink(links, proportional, 8, 0.167);
  addParmLink(links, integral, 8, 0.334);
  addParmLink(links, derivative, 8, 0.501);
  addParmLink(links, deadbandIncreasing, 8, 0.668);
  addParmLink(links, deadbandDecreasing, 4, 0.7);
  addParmLink(links, rampRate, 8, 0.8);
  addParmLink(links, action, 8, 0.835);
  return links;
}

void PIDFncBlkDef::renameLink(const char* oldName, const char* newName) {
  for (BlkParm* p : {&pv, &setPoint, &proportional, &integral, &derivative, &deadbandIncreasing,
                     &deadbandDecreasing, &action, &rampRate, &enable}) {
    renameParmSource(*p, oldName, newName);
  }
}

// FX, FXD

template <int32_t kType, int32_t kTag>
ExpressionFncBlkDef<kType, kTag>::ExpressionFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  readFixedText(r, expression, kExpressionSize);
  if (r.Version() >= 111) r.ReadBool(nonVolatile);
}

template <int32_t kType, int32_t kTag>
void ExpressionFncBlkDef<kType, kTag>::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kTag, kExpressionRecordVersion);
  c.Write(expression, kExpressionSize);
  c.PutByte(nonVolatile ? 1 : 0);
}

template <int32_t kType, int32_t kTag>
BlkInputLinks ExpressionFncBlkDef<kType, kTag>::getInputLinks() {
  // Starts afresh on each call, otherwise names deleted from the expression would stay as inputs.
  inputNames.clear();
  FxParserImpl parser(expression);
  for (parser.Next(); parser.Code() != FXP_END; parser.Next()) {
    if (parser.Code() != FXP_IDENT) continue;
    std::array<char, kBlockNameSize> name{};
    // The name is fitted to the block name field before the comparison, so the duplicate check
    // sees the stored form.
    copyString(name.data(), parser.Text(), kBlockNameSize);
    const size_t length = std::strlen(name.data());
    bool known = false;
    for (const auto& n : inputNames) {
      // Upper and lower case count as the same name, and the first spelling is kept: Tmp, TMP and
      // Flow give the two inputs Tmp and Flow.
      known = known || (std::strlen(n.data()) == length && equalsNoCaseN(n.data(), name.data(), length));
    }
    if (!known) inputNames.push_back(name);
  }
  BlkInputLinks links;
  const double n = static_cast<double>(inputNames.size());
  for (size_t i = 0; i < inputNames.size(); ++i) {
    // Needs a second loop because the position depends on the final count: two names land at 1/3
    // and 2/3.
    addLink(links, 1, static_cast<double>(i + 1) / (n + 1.0), inputNames[i].data());
  }
  return links;
}

template <int32_t kType, int32_t kTag>
void ExpressionFncBlkDef<kType, kTag>::renameLink(const char* oldName, const char* newName) {
  // An empty name has length 0, so rest would not move past a hit and the loop below might not
  // end.
  if (oldName == nullptr || oldName[0] == '\0') return;
  char work[kExpressionSize];
  copyString(work, expression, sizeof work);
  std::string out;
  const size_t oldLength = std::strlen(oldName);
  const char* rest = work;
  for (const char* hit = findWholeWord(rest, oldName); hit != nullptr; hit = findWholeWord(rest, oldName)) {
    out.append(rest, static_cast<size_t>(hit - rest));
    // With a null newName the word is simply left out, and the operators around it stay.
    if (newName != nullptr) out.append(newName);
    // The search goes on behind the hit in the old text, so a new name that contains the old one
    // is not replaced again. Only whole words match: renaming A leaves A1 untouched.
    rest = hit + oldLength;
  }
  out.append(rest);
  // The field holds at most 1023 characters: a longer result is cut there.
  setFixedText(expression, out.c_str(), kExpressionSize);
}

// The bodies are in this file, so each pair of type and record tag in use must be instantiated
// here.
template class ExpressionFncBlkDef<BT_FX, 1107>;
template class ExpressionFncBlkDef<BT_FXD, 1131>;
