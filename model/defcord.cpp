/*
 * Builds, shortens, compares, prints and stores the addresses of tree nodes. The level decides
 * which fields count: a parent's cord is the same value with a smaller level, its deeper names
 * left in place, and equals ignores what lies below the level. commonLevel walks two cords upwards
 * with parentCord and equals. load and save share one field order in a child record, so a change
 * to one needs the same change in the other.
 */
#include "model/defcord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/textfield.h"
#include "qvtoolslib/pstream.h"

const DefCord emptyDefCord{};

namespace {

// Bounded by the field size, so a name filling its 48 bytes without a NUL is not read past; case
// counts.
bool sameName(const char* a, const char* b) { return std::strncmp(a, b, DefCord::kNameSize) == 0; }

// Appends a formatted piece into what remains of a buffer, cut there.
template <class... Args>
void appendPiece(char* buffer, int32_t size, const char* format, Args... args) {
  auto used = static_cast<int32_t>(std::strlen(buffer));
  // One byte stays for the NUL: with size 124 and 120 used, the next piece gets at most three
  // characters, and with 123 used none.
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
  level = 0;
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
  c.level = 1;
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
  // Stops at level 0 instead of going negative, which ends the walk in commonLevel and keeps a
  // level of INT_MIN from overflowing.
  if (level <= 0) return DefCord{};
  return withLevel(*this, level - 1);
}

bool DefCord::equals(const DefCord& o) const {
  if (level != o.level) return false;
  // Empty cords are equal whatever names they still carry.
  if (level == 0) return true;
  if (level < 0 || level > 4) return false;
  if (!sameName(controllerName, o.controllerName)) return false;
  if (level >= 2 && !sameName(commName, o.commName)) return false;
  if (level >= 3 && deviceAddress != o.deviceAddress) return false;
  if (level >= 4 && !sameName(blockName, o.blockName)) return false;
  return true;
}

int32_t DefCord::commonLevel(const DefCord& a, const DefCord& b) {
  const int32_t m = std::min(a.level, b.level);
  // The smaller level itself is not tested: two controller cords with different names give 1, and
  // two block cords differing just in the block name give 4.
  int32_t result = m;
  int32_t cut = m > 0 ? m - 1 : 0;  // a level read from a file may be INT_MIN
  // Cords never compare equal above level 4, so the walk down from a higher
  // level ends at 5 there; start it at 4 (a level read from a file may be huge).
  if (cut > 4) {
    result = 5;
    cut = 4;
  }
  DefCord ca = cut <= 0 ? DefCord{} : withLevel(a, cut);
  DefCord cb = cut <= 0 ? DefCord{} : withLevel(b, cut);
  while (ca.level > 0) {
    // A match higher up does not reset result, so the last mismatch wins: block cords differing
    // just in the comm name mismatch at 3 and 2, match at 1, and give 2.
    if (!ca.equals(cb)) result = ca.level;
    ca = ca.parentCord();
    cb = cb.parentCord();
  }
  return result;
}

int32_t DefCord::commonLevelOf(const DefCord* cords, int32_t n) {
  if (cords == nullptr || n < 2) return 4;
  int32_t least = commonLevel(cords[0], cords[1]);
  for (int32_t i = 2; i < n; ++i) least = std::min(least, commonLevel(cords[0], cords[i]));
  return least;
}

const char* DefCord::toText(int32_t upTo) {
  // A level above 4 builds nothing and returns the text left by an earlier call.
  if (upTo > 4) return text;
  text[0] = '\0';
  if (upTo >= 1) appendPiece(text, kTextSize, "%s", controllerName);
  if (upTo >= 2) appendPiece(text, kTextSize, ".%s", commName);
  if (upTo >= 3) appendPiece(text, kTextSize, ".DevAddr(%d)", deviceAddress);
  if (upTo >= 4) {
    // An index from 1 wins over the name; 0 or -1 falls back to blockName, as in .Blk(AI1).
    if (blockIndex >= 1) {
      appendPiece(text, kTextSize, ".Blk(%d)", blockIndex);
    } else {
      appendPiece(text, kTextSize, ".Blk(%s)", blockName);
    }
  }
  return text;
}

// A start level of 1 gives the comm name twice, as the callers have always
// seen it.
char* DefCord::toPath(char* buffer, int32_t size, int32_t startLevel) const {
  if (buffer == nullptr || size <= 0) return buffer;
  buffer[0] = '\0';
  if (level < 4 || startLevel < 1) return buffer;
  // Start level 3 gives Dev(3).AI1; above 4 the loop does not run and the path stays empty.
  for (int32_t l = startLevel; l <= 4; ++l) {
    if (l <= 2) appendPiece(buffer, size, "%s.", commName);
    if (l == 3) appendPiece(buffer, size, "Dev(%d).", deviceAddress);
    if (l == 4) appendPiece(buffer, size, "%s", blockName);
  }
  return buffer;
}

DefCord DefCord::load(pStreamR& parent) {
  DefCord c;
  pStreamR r(parent);
  r.ReadInt(c.level);
  // Records before version 102 hold no block name; the field then stays empty.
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
  w.Write(controllerStamp + 8, 8);
  w.Write(controllerStamp, 8);
}
