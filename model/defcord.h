// DefCord: the 328-byte address of a controller, comm, device or block,
// passed by value between the tree, the panes, the pages and the runtimes.
#pragma once

#include <cstdint>

class pStreamR;
class pStreamW;

constexpr int32_t kDefCordTag = 3004;
constexpr int32_t kDefCordVersion = 102;

// How far down the tree a cord reaches; the field stays a plain 32-bit
// number (saved records may hold any value).
enum CordLevel : int32_t {
  kCordEmpty = 0,
  kCordController = 1,
  kCordComm = 2,
  kCordDevice = 3,
  kCordBlock = 4,
};

struct DefCord {
  static constexpr int kTextSize = 124;
  static constexpr int kNameSize = 48;

  char text[kTextSize] = {};  // printable form, built by toText; never saved or compared
  int32_t level = kCordEmpty;  // a CordLevel
  char blockName[kNameSize] = {};
  int32_t blockIndex = -1;
  int32_t deviceAddress = -1;
  char commName[kNameSize] = {};
  char controllerName[kNameSize] = {};
  uint8_t deviceStamp[16] = {};
  uint8_t commStamp[16] = {};
  uint8_t controllerStamp[16] = {};

  // Level 0, no index or address, zero stamps, empty names; the text stays.
  void clear();
  static DefCord forController(const char* name);
  static DefCord forControllerId(const char* name, const uint8_t stamp[16]);
  static DefCord withLevel(DefCord cord, int32_t level);
  DefCord parentCord() const;
  bool isEmpty() const { return level == kCordEmpty; }
  // Compares the names and address down to the common level; the block
  // index, the stamps and the text never count.
  bool equals(const DefCord& other) const;
  // The lowest level below the smaller level at which the two differ.
  static int32_t commonLevel(const DefCord& a, const DefCord& b);
  // kCordBlock for fewer than two cords, else the least common level of the first
  // with each other one.
  static int32_t commonLevelOf(const DefCord* cords, int32_t n);

  // Builds the printable form in the text field ("Ctrl1.comm1.DevAddr(3).Blk(5)").
  const char* toText(int32_t upToLevel);
  const char* toTextAtLevel() { return toText(level); }
  // The path of a block below a start level ("comm1.Dev(3).AI1").
  char* toPath(char* buffer, int32_t size, int32_t startLevel) const;

  // Reads the child record 3004 at the reader's position.
  static DefCord load(pStreamR& parent);
  void save(pStreamW& parent) const;
};

static_assert(sizeof(DefCord) == 328, "DefCord is a 328-byte value");

// The cord that operations finding no node hand out.
extern const DefCord emptyDefCord;

// A node name is used in every DefCord of its subtree, whose name fields
// hold 47 characters.
constexpr int32_t kMaxNodeNameLength = DefCord::kNameSize - 1;

// A name that every cord below a node can carry: not blank (blanks and
// tabs only), and within the name fields of DefCord.
bool isUsableNodeName(const char* text);
