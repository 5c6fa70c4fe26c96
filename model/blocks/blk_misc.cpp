/*
 * Converts point and label tables to editable text and back, and loads, saves and links the table,
 * text, snapshot, message and weather blocks. The text functions work on the table structures
 * alone: writing fills the text buffer, parsing rebuilds a sorted list without duplicate keys and
 * leaves the buffer as it was. Record constructors read nested records in the order save writes
 * them, with version checks where a layout has changed. Counts and indexes that come from a record
 * are bounded where they are used, not rejected on loading.
 */
#include "model/blk_misc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"
#include "qvtoolslib/vlstring.h"

namespace {

constexpr int32_t kTBLTag = 1123;
constexpr int32_t kTXTTag = 1129;
constexpr int32_t kSNPTag = 1126;
constexpr int32_t kEMTag = 1138;
constexpr int32_t kWeatherTag = 1127;  // WV and WFV
constexpr int32_t kOldMessageSize = 256;
constexpr int64_t kMaxRegisterSpan = 65536;  // a Modbus device has no more

// The edit texts end where their 8192 characters end.
void appendLine(char* text, double number, const char* rest) {
  char first[64];
  // A line is the number, a comma with two spaces, the rest and a CR LF. Both parse functions
  // split on these same separators, so a change here must be matched there.
  formatNumber(first, sizeof first, "%f", number);
  appendString(text, first, kPointTextSize);
  appendString(text, ",  ", kPointTextSize);
  appendString(text, rest, kPointTextSize);
  appendString(text, "\r\n", kPointTextSize);
}

}  // namespace

// Point and label tables

void curvePointsText(CurvePoints& points) {
  // Emptied first because appendLine only adds to the end; without this a second call would repeat
  // the table.
  points.text[0] = '\0';
  for (const CurvePoint& p : points.points) {
    char y[64];
    formatNumber(y, sizeof y, "%f", static_cast<double>(p.y));
    appendLine(points.text, p.x, y);
  }
}

// Replaces all points with those found in the text. Null text counts as empty and so clears the
// table.
void curvePointsParse(CurvePoints& points, const char* text) {
  points.points.clear();
  sTokens lines(text != nullptr ? text : "", "\r\n");
  for (int32_t i = 0; i < lines.Count(); ++i) {
    sTokens pieces(lines.Item(i), " ,");
    CurvePoint p;
    // A line without two readable numbers is skipped silently, and the remaining lines still
    // count.
    if (pieces.Count() >= 2 && readNumber(pieces.Item(0), p.x) && readNumber(pieces.Item(1), p.y)) {
      points.points.push_back(p);
    }
  }
  auto& v = points.points;
  std::stable_sort(v.begin(), v.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
  v.erase(std::unique(v.begin(), v.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x == b.x; }),
          v.end());
}

void tablePointsText(LabelTable& labels) {
  labels.text[0] = '\0';
  for (const LabelEntry& e : labels.entries) appendLine(labels.text, e.value, e.label);
}

// Works like curvePointsParse, with the value as key, but splits at commas only, so a label may
// contain spaces.
void tablePointsParse(LabelTable& labels, const char* text) {
  labels.entries.clear();
  sTokens lines(text != nullptr ? text : "", "\r\n");
  for (int32_t i = 0; i < lines.Count(); ++i) {
    // Pieces are trimmed so that the text written above reads back the same.
    sTokens pieces(lines.Item(i), ",", true);
    LabelEntry e;
    if (pieces.Count() >= 2 && readNumber(pieces.Item(0), e.value)) {
      // The label field has a fixed size, and the TXT record stores exactly that many bytes of it.
      setFixedText(e.label, pieces.Item(1), LabelEntry::kLabelSize);
      labels.entries.push_back(e);
    }
  }
  auto& v = labels.entries;
  std::stable_sort(v.begin(), v.end(), [](const LabelEntry& a, const LabelEntry& b) { return a.value < b.value; });
  v.erase(std::unique(v.begin(), v.end(),
                      [](const LabelEntry& a, const LabelEntry& b) { return a.value == b.value; }),
          v.end());
}

// Parses into a scratch object and copies just the states and the range, so the block's other unit
// settings, such as the format, survive the edit.
void scalePointsParse(FncBlkDef& block, const char* text) {
  BlkUnits parsed;
  stateListParse(parsed, text);
  block.units.states = parsed.states;
  block.units.low = parsed.low;
  block.units.high = parsed.high;
}

// TBL

TBLFncBlkDef::TBLFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  loadNameRecord(r, input);
  // The points sit in a record of their own inside the block's record, so Remaining below counts
  // the table's bytes only.
  pStreamR table(r);
  int32_t count = 0;
  table.ReadInt(count);
  // The count is only a hint: the record's bytes decide how many points there are.
  for (int32_t i = 0; i < count && table.Remaining() >= 8; ++i) {
    // A point takes 8 bytes, two floats of 4. A count of 100 with 24 bytes left therefore gives 3
    // points, and a negative count gives none.
    CurvePoint p;
    table.ReadFloat(p.x);
    table.ReadFloat(p.y);
    points.points.push_back(p);
  }
}

void TBLFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kTBLTag, kBlockRecordVersion);
  saveNameRecord(c, input);
  pStreamWChild table(c, kPointTableTag, kPointTableVersion);
  table.PutInt(static_cast<int32_t>(points.points.size()));
  for (const CurvePoint& p : points.points) {
    table.PutFloat(p.x);
    table.PutFloat(p.y);
  }
}

BlkInputLinks TBLFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addNameLink(links, input, 1, 0.5);
  return links;
}

void TBLFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(input, oldName, newName);
}

// TXT

TXTFncBlkDef::TXTFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  input.load(r);
  pStreamR table(r);
  int32_t count = 0;
  table.ReadInt(count);
  // An entry is a 4-byte float plus the full label field. Both limits apply, so a count that is
  // too large ends at the last complete entry.
  for (int32_t i = 0; i < count && table.Remaining() >= 4 + LabelEntry::kLabelSize; ++i) {
    LabelEntry e;
    table.ReadFloat(e.value);
    readFixedText(table, e.label, LabelEntry::kLabelSize);
    labels.entries.push_back(e);
  }
  // The text has to be built before the next call, because the states in units are parsed from it
  // and not from the entries.
  tablePointsText(labels);
  stateListParse(units, labels.text);
}

void TXTFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kTXTTag, kBlockRecordVersion);
  input.save(c);
  pStreamWChild table(c, kPointTableTag, kPointTableVersion);
  table.PutInt(static_cast<int32_t>(labels.entries.size()));
  for (const LabelEntry& e : labels.entries) {
    table.PutFloat(e.value);
    table.Write(e.label, LabelEntry::kLabelSize);
  }
}

BlkInputLinks TXTFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addParmLink(links, input, 1, 0.5);
  return links;
}

void TXTFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameParmSource(input, oldName, newName);
}

// SNP

SNPFncBlkDef::SNPFncBlkDef(const char* name, uint8_t kind)
    : FncBlkDef(BT_SNP, name, kind), points(newMutableNameList()) {
  setFixedText(trigger, kNoSource, kBlockNameSize);
}

SNPFncBlkDef::SNPFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  setFixedText(trigger, kNoSource, kBlockNameSize);
  pStreamR r(record);
  r.ReadInt(maxRecords);
  r.ReadInt(triggerSlope);
  loadNameRecord(r, trigger);
  points.reset(readNameList(r));
  // points must not be null: save, span, getInputLinks and renameLink use it without a check. A
  // record without a readable list gets an empty one.
  if (points.get() == nullptr) points.reset(newMutableNameList());
}

void SNPFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kSNPTag, kBlockRecordVersion);
  c.PutInt(maxRecords);
  c.PutInt(triggerSlope);
  saveNameRecord(c, trigger);
  points->Save(c);
}

// Number of registers the records take up. 100 records of 4 points give 100 * (4 + 6) = 1000. The
// product is formed in 64 bits because two large 32-bit factors could overflow.
int64_t SNPFncBlkDef::span() const {
  return static_cast<int64_t>(maxRecords) * (static_cast<int64_t>(points->Count()) + 6);
}

bool SNPFncBlkDef::usesRegister(int32_t r) {
  // With a negative reg the block claims no register, whatever r is.
  if (reg < 0) return false;
  return r >= reg && static_cast<int64_t>(r) <= static_cast<int64_t>(reg) + span();
}

std::vector<int32_t> SNPFncBlkDef::getRegisters(int32_t base) {
  std::vector<int32_t> list;
  // maxRecords comes unchecked from the record, so the cap keeps a huge value from filling memory.
  // A negative span makes an empty list.
  const int64_t n = std::min(span(), kMaxRegisterSpan);
  // base + i is computed in 64 bits, so the loop can stop at the largest int32_t instead of
  // wrapping round.
  for (int64_t i = 0; i < n && base + i <= INT32_MAX; ++i) list.push_back(static_cast<int32_t>(base + i));
  return list;
}

BlkInputLinks SNPFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addNameLink(links, trigger, 1, 0.5);
  const int32_t n = points->Count();
  // Spreads the points evenly between 0 and 1: three points land at 0.25, 0.5 and 0.75.
  for (int32_t i = 0; i < n; ++i) addLink(links, 8, static_cast<double>(i + 1) / (n + 1), points->Get(i));
  return links;
}

void SNPFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(trigger, oldName, newName);
  // The names go into a new list that replaces the old one at the end, so the list being read does
  // not change during the loop.
  CountedPtr<MutableNameList> renamed(newMutableNameList());
  // A null or blank new name means removal: matching entries are left out and the list gets
  // shorter.
  const bool drop = newName == nullptr || isBlankText(newName);
  for (int32_t i = 0; i < points->Count(); ++i) {
    const char* entry = points->Get(i);
    // Equal length is required as well as equal letters, so renaming Tmp1 leaves Tmp10 alone. Case
    // is ignored, and a null oldName matches nothing.
    const bool match = oldName != nullptr && std::strlen(entry) == std::strlen(oldName) &&
                       equalsNoCaseN(entry, oldName, std::strlen(oldName));
    if (!match) {
      renamed->Add(entry);
    } else if (!drop) {
      renamed->Add(newName);
    }
  }
  points = renamed;
}

// EM

EMFncBlkDef::EMFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  const int32_t v = r.Version();
  // From version 117 the message has a variable length and is fitted to the field; before that it
  // filled a fixed 256 bytes.
  if (v > 116) {
    vlString text(r);
    setFixedText(message, text.CStr(), kMessageSize);
  } else {
    readFixedText(r, message, kOldMessageSize);
  }
  readFixedText(r, to, kAddressSize);
  // Older records have one more address-sized field between to and title. It must be stepped over,
  // or title and all that follows would be read from the wrong place.
  if (v < 117) r.Skip(kAddressSize);
  readFixedText(r, title, kAddressSize);
  loadNameRecord(r, trigger);
  r.ReadInt(triggerEdge);
}

void EMFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kEMTag, kBlockRecordVersion);
  vlString(message).Save(c);
  c.Write(to, kAddressSize);
  c.Write(title, kAddressSize);
  saveNameRecord(c, trigger);
  c.PutInt(triggerEdge);
}

BlkInputLinks EMFncBlkDef::getInputLinks() {
  BlkInputLinks links;
  addNameLink(links, trigger, 4, 0.5);
  return links;
}

void EMFncBlkDef::renameLink(const char* oldName, const char* newName) {
  renameSourceName(trigger, oldName, newName);
}

// WV, WFV

const char* const weatherItems[kWeatherItemCount] = {"Temperature", "Humidity",       "Dew Point",
                                                     "Condition",   "Wind Direction", "Wind Speed"};
// Records store the position in these tables, so reordering entries would change the meaning of
// saved blocks.
const char* const forecastItems[kForecastItemCount] = {"Temperature High", "Temperature Low", "Conditions"};
const char* const forecastDays[kForecastDayCount] = {"Todays Forcast", "Tomorrow", "The day after tomorrow"};

const char* weatherItemName(int32_t item) {
  // An index outside the table falls back to the first entry, since item is loaded without a range
  // check. The two lookups below do the same.
  return weatherItems[item >= 0 && item < kWeatherItemCount ? item : 0];
}
const char* forecastItemName(int32_t item) {
  return forecastItems[item >= 0 && item < kForecastItemCount ? item : 0];
}
const char* forecastDayName(int32_t day) { return forecastDays[day >= 0 && day < kForecastDayCount ? day : 0]; }

WVFncBlkDef::WVFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  r.ReadInt(item);
  readFixedText(r, location, kLocationSize);
  if (r.Version() > 111) r.ReadBool(validated);
}

void WVFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kWeatherTag, kBlockRecordVersion);
  c.PutInt(item);
  c.Write(location, kLocationSize);
  c.PutByte(validated ? 1 : 0);
}

WFVFncBlkDef::WFVFncBlkDef(pStreamR& record) : FncBlkDef(record) {
  pStreamR r(record);
  r.ReadInt(item);
  readFixedText(r, location, kLocationSize);
  // WFV has the day between location and validated, so its layout differs from WV although both
  // write the same tag.
  r.ReadInt(day);
  if (r.Version() > 111) r.ReadBool(validated);
}

void WFVFncBlkDef::save(pStreamW& w) {
  FncBlkDef::save(w);
  pStreamWChild c(w, kWeatherTag, kBlockRecordVersion);
  c.PutInt(item);
  c.Write(location, kLocationSize);
  c.PutInt(day);
  c.PutByte(validated ? 1 : 0);
}
