/*
 * Identifies a node in the definition tree by a level and the names, address and stamps that lead
 * down to it. The level decides which fields count: moving up lowers it but leaves the deeper
 * fields in place, and comparison skips them. The text functions build from the same fields into
 * fixed buffers and cut what does not fit. Loading and saving must mirror each other field by
 * field.
 */
#include "model/defcord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"

const DefCord emptyDefCord{};

namespace {

bool sameCordName(const char* a, const char* b) { return std::strncmp(a, b, DefCord::kNameSize) == 0; }

// Appends a formatted piece into what remains of a buffer, cut there.
template <class... Args>
void appendPiece(char* buffer, int32_t size, const char* format, Args... args) {
  // The buffer must already hold a terminated string. With 250 characters in 256 bytes, 6 bytes
  // remain, so snprintf() stores at most 5 more characters and the NUL.
  auto used = static_cast<int32_t>(std::strlen(buffer));
  if (used >= size - 1) return;
  std::snprintf(buffer + used, static_cast<size_t>(size - used), format, args...);
}

// Names read raw from a record may lack their NUL.
void terminateNames(DefCord& c) {
  c.blockName[DefCord::kNameSize - 1] = '\0';
  c.commName[DefCord::kNameSize - 1] = '\0';
  c.controllerName[DefCord::kNameSize - 1] = '\0';
}

}  // namespace

void DefCord::clear() {
  level = kCordEmpty;
  blockIndex = -1;
  deviceAddress = -1;
  std::memset(deviceStamp, 0, sizeof deviceStamp);
  std::memset(commStamp, 0, sizeof commStamp);
  std::memset(controllerStamp, 0, sizeof controllerStamp);
  std::memset(blockName, 0, sizeof blockName);
  std::memset(commName, 0, sizeof commName);
  std::memset(controllerName, 0, sizeof controllerName);
}

DefCord DefCord::forController(const char* name) {
  DefCord c;
  c.level = kCordController;
  copyString(c.controllerName, name, kNameSize);
  return c;
}

DefCord DefCord::forControllerId(const char* name, const uint8_t stamp[16]) {
  DefCord c = forController(name);
  if (stamp != nullptr) std::memcpy(c.controllerStamp, stamp, sizeof c.controllerStamp);
  return c;
}

DefCord DefCord::withLevel(DefCord cord, int32_t newLevel) {
  cord.level = newLevel;
  return cord;
}

DefCord DefCord::parentCord() const {
  if (level <= kCordEmpty) return DefCord{};
  return withLevel(*this, level - 1);
}

// Stamps and blockIndex take no part, so a node still matches after its stamp changes. Two device
// cords need the same controller, comm and address, while their block names are ignored. A level
// beyond kCordBlock equals nothing, not even itself.
bool DefCord::equals(const DefCord& o) const {
  if (level != o.level) return false;
  if (level == kCordEmpty) return true;
  if (level < kCordEmpty || level > kCordBlock) return false;
  if (!sameCordName(controllerName, o.controllerName)) return false;
  if (level >= kCordComm && !sameCordName(commName, o.commName)) return false;
  if (level >= kCordDevice && deviceAddress != o.deviceAddress) return false;
  if (level >= kCordBlock && !sameCordName(blockName, o.blockName)) return false;
  return true;
}

// Finds the level nearest the root at which the cords part, looking above the shallower cord's own
// level; if they agree there, that own level is the result. Two device cords under different comms
// of one controller give kCordComm; under the same comm they give kCordDevice, whether or not
// their addresses match.
int32_t DefCord::commonLevel(const DefCord& a, const DefCord& b) {
  const int32_t m = std::min(a.level, b.level);
  int32_t result = m;
  int32_t cut = m > kCordEmpty ? m - 1 : kCordEmpty;  // a level read from a file may be INT_MIN
  // Cords never compare equal beyond the block level, so the walk from a
  // deeper level ends one beyond it there; start it at the block level (a
  // level read from a file may be huge).
  if (cut > kCordBlock) {
    result = kCordBlock + 1;
    cut = kCordBlock;
  }
  DefCord ca = cut <= kCordEmpty ? DefCord{} : withLevel(a, cut);
  DefCord cb = cut <= kCordEmpty ? DefCord{} : withLevel(b, cut);
  while (ca.level > kCordEmpty) {
    // The walk goes on after a mismatch, so the last one written is the one nearest the root.
    if (!ca.equals(cb)) result = ca.level;
    ca = ca.parentCord();
    cb = cb.parentCord();
  }
  return result;
}

// Measuring against the first cord is enough: two cords that part at some level cannot both agree
// with the first one there. A null array or fewer than two cords gives kCordBlock.
int32_t DefCord::commonLevelOf(const DefCord* cords, int32_t n) {
  if (cords == nullptr || n < 2) return kCordBlock;
  int32_t least = commonLevel(cords[0], cords[1]);
  for (int32_t i = 2; i < n; ++i) least = std::min(least, commonLevel(cords[0], cords[i]));
  return least;
}

// Controller "Plant", comm "comm1", address 3 and block index 7 give
// "Plant.comm1.DevAddr(3).Blk(7)"; with an index below 1 the block name stands in the brackets.
// The depth comes from upTo, not from the cord's own level.
const char* DefCord::toText(int32_t upTo) {
  if (upTo > kCordBlock) return text;
  text[0] = '\0';
  if (upTo >= kCordController) appendPiece(text, kTextSize, "%s", controllerName);
  if (upTo >= kCordComm) appendPiece(text, kTextSize, ".%s", commName);
  if (upTo >= kCordDevice) appendPiece(text, kTextSize, ".DevAddr(%d)", deviceAddress);
  if (upTo >= kCordBlock) {
    if (blockIndex >= 1) {
      appendPiece(text, kTextSize, ".Blk(%d)", blockIndex);
    } else {
      appendPiece(text, kTextSize, ".Blk(%s)", blockName);
    }
  }
  return text;
}

// A start at the controller level gives the comm name twice, as the callers have always
// seen it.
char* DefCord::toPath(char* buffer, int32_t size, int32_t startLevel) const {
  if (buffer == nullptr || size <= 0) return buffer;
  buffer[0] = '\0';
  if (level < kCordBlock || startLevel < kCordController) return buffer;
  // From kCordComm, comm "comm1", address 3 and block "PID" give "comm1.Dev(3).PID"; from
  // kCordDevice the comm drops out. A start beyond kCordBlock leaves the text empty.
  for (int32_t l = startLevel; l <= kCordBlock; ++l) {
    if (l <= kCordComm) appendPiece(buffer, size, "%s.", commName);
    if (l == kCordDevice) appendPiece(buffer, size, "Dev(%d).", deviceAddress);
    if (l == kCordBlock) appendPiece(buffer, size, "%s", blockName);
  }
  return buffer;
}

DefCord DefCord::load(pStreamR& parent) {
  DefCord c;
  pStreamR r(parent);
  r.ReadInt(c.level);
  // Records before version 102 hold no block name, so reading one would shift all the fields after
  // it.
  if (r.Version() >= 102) r.ReadBytes(c.blockName, kNameSize);
  r.ReadInt(c.blockIndex);
  r.ReadInt(c.deviceAddress);
  r.ReadBytes(c.commName, kNameSize);
  r.ReadBytes(c.controllerName, kNameSize);
  r.ReadBytes(c.deviceStamp, 8);
  r.ReadBytes(c.deviceStamp + 8, 8);
  r.ReadBytes(c.commStamp, 8);
  r.ReadBytes(c.commStamp + 8, 8);
  // The controller stamp's halves are stored swapped.
  r.ReadBytes(c.controllerStamp + 8, 8);
  r.ReadBytes(c.controllerStamp, 8);
  terminateNames(c);
  return c;
}

void DefCord::save(pStreamW& parent) const {
  pStreamWChild w(parent, kDefCordTag, kDefCordVersion);
  w.PutInt(level);
  w.Write(blockName, kNameSize);
  w.PutInt(blockIndex);
  w.PutInt(deviceAddress);
  w.Write(commName, kNameSize);
  w.Write(controllerName, kNameSize);
  w.Write(deviceStamp, 8);
  w.Write(deviceStamp + 8, 8);
  w.Write(commStamp, 8);
  w.Write(commStamp + 8, 8);
  // Swapped to match load(); if one side changed alone, the halves would trade places on reading.
  w.Write(controllerStamp + 8, 8);
  w.Write(controllerStamp, 8);
}

// The text must not be null, as strlen() reads it at once. Besides the length limit, one character
// other than space or tab is enough: " a" passes, a name of three spaces does not.
bool isUsableNodeName(const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0 || n > static_cast<size_t>(kMaxNodeNameLength)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != ' ' && text[i] != '\t') return true;
  }
  return false;
}
