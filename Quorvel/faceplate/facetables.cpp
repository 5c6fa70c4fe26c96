/*
 * Holds the terminal functions and builds the strips of each device type as lists of pins. A pin
 * ties a printed label to a key, the number the pin-state code matches against block channels, and
 * to the function codes it can take. The layouts are put together by a small chained builder, kept
 * as statics and handed out by reference; further lookups map a device type to its proportions and
 * shell, and a function code to a block type and back.
 */
#include "Quorvel/faceplate/facetables.h"

#include <string>

namespace {

// The index is the function code used in the option lists, so rows must keep their places: code 8
// is 24V and code 21 is CI. A new row goes at the end, together with a larger kTermFunctionCount.
const TermFunction kFunctions[kTermFunctionCount] = {
    {"", 0, 2},      {"AI", 1, 1},     {"AO", 2, 1},    {"DI", 1, 0},     {"DO", 2, 0},      {"AI10V", 1, 1},
    {"VCC", 2, 2},   {"GND", 1, 2},    {"24V", 1, 2},   {"VREF", 2, 2},   {"RS485+", 1, 2},  {"RS485-", 1, 2},
    {"KCOM", 1, 2},  {"RSV", 0, 2},    {"N/C", 0, 2},   {"+", 1, 2},      {"EARTH", 1, 2},   {"NEUT", 1, 2},
    {"220V", 1, 2},  {"KCOM", 1, 2},   {"RS485G", 1, 2}, {"CI", 1, 5},    {"FI", 1, 6},
};

// The option sets of the templates.
using Opts = std::vector<int32_t>;
// Braces with one number make a list holding that one code, not a list of that length. Lists with
// a single code describe fixed pins, which PinStates::step leaves alone. Lists starting with 0
// describe configurable pins that show no function until a block is found: kI3 offers none, AI and
// DI, while kO3 offers none, AO and DO.
const Opts kSupply{8}, kGround{7}, kBusMinus{11}, kBusPlus{10}, kBusGround{20}, kRelayCommon{12},
    kRelayCommon19{19}, kI3{0, 1, 3}, kI5{0, 1, 3, 21, 22}, kO3{0, 2, 4}, kD2{0, 4}, kAI2{0, 1};

// Builds one strip pin by pin.
struct StripBuilder {
  TmplConnector c;
  StripBuilder(int32_t side, int32_t set, int32_t x, int32_t y) {
    c.side = side;
    c.set = set;
    c.x = x;
    c.y = y;
  }
  // Appends in drawing order: the position in the vector becomes the pin index that places the
  // cell, while the key stays independent of it.
  StripBuilder& pin(const char* label, int32_t key, const Opts& opts, int32_t box = 0) {
    c.pins.push_back(TmplPin{label, key, box, opts});
    return *this;
  }
  // Labels first..last with keys from key up.
  StripBuilder& range(int32_t first, int32_t last, int32_t key, const Opts& opts, const char* prefix = "",
                      int32_t box = 0) {
    // The key rises with the label: range(3, 4, 2, kO3) makes pin "3" with key 2 and pin "4" with
    // key 3. A prefix goes in front of the number, as in "AI1".
    for (int32_t n = first; n <= last; ++n) pin((prefix + std::to_string(n)).c_str(), key + n - first, opts, box);
    return *this;
  }
  // Labels and keys counting down.
  StripBuilder& down(int32_t first, int32_t last, int32_t key, const Opts& opts) {
    // Here key belongs to the first, highest label: down(12, 10, 11, kD2) makes "12" with key 11,
    // "11" with key 10 and "10" with key 9, for strips numbered from right to left.
    for (int32_t n = first; n >= last; --n) pin(std::to_string(n).c_str(), key - (first - n), opts);
    return *this;
  }
  TmplConnector done() { return c; }
};

// Always takes keys 0 to 4, so the strips that join it in a layout start at key 5 or higher.
TmplConnector r3SupplyStrip(int32_t set, int32_t x, int32_t y) {
  return StripBuilder(2, set, x, y).pin("1", 0, kSupply).pin("2", 1, kGround).pin("3", 2, kBusMinus)
      .pin("4", 3, kBusPlus).pin("5", 4, kGround).done();
}

// Within a layout each key may occur only once, because pinOfKey stops at the first match; a
// second pin with the same key would never show its block.
TmplConnectorList tivra5() {
  return {StripBuilder(0, 0, 20000, 60000).pin("1", 0, kSupply).pin("2", 1, kGround).range(3, 4, 2, kO3)
              .pin("5", 4, kI3).done(),
          StripBuilder(0, 0, 55000, 60000).pin("6", 5, kBusMinus).pin("7", 6, kBusPlus).pin("8", 7, kGround).done(),
          StripBuilder(1, 0, 40000, 80000).down(12, 10, 11, kD2).pin("9", 8, kRelayCommon).done()};
}

// The flag changes only pins "10" and "9": with it they are configurable outputs, without it fixed
// grounds. Type 7 takes the first form and type 6 the second.
TmplConnectorList tivra5C(bool outputsOnLast) {
  const Opts& last = outputsOnLast ? kO3 : kGround;
  return {StripBuilder(0, 0, 20000, 60000).pin("1", 0, kSupply).pin("2", 1, kGround).range(3, 4, 2, kI3)
              .pin("5", 4, Opts{0, 3}).done(),
          StripBuilder(0, 0, 55000, 60000).pin("6", 5, kBusMinus).pin("7", 6, kBusPlus).pin("8", 7, kGround).done(),
          StripBuilder(1, 0, 20000, 80000).pin("16", 15, kRelayCommon).down(15, 11, 14, kD2).pin("10", 9, last)
              .pin("9", 8, last).done()};
}

// Pin "IN8" sits alone on a third strip and has key 20, following key 19 of pin "20", so its label
// does not give its key.
TmplConnectorList dezar5O() {
  return {StripBuilder(0, 0, 10000, 70000).pin("1", 0, kSupply).pin("2", 1, kGround).range(3, 9, 2, kI3)
              .pin("10", 9, kBusMinus).pin("11", 10, kBusPlus).pin("12", 11, kGround).done(),
          StripBuilder(1, 0, 25000, 80000).pin("20", 19, kRelayCommon).down(19, 15, 18, kD2).pin("14", 13, kO3)
              .pin("13", 12, kO3).done(),
          StripBuilder(0, 0, 10000, 100000).pin("IN8", 20, kI3).done()};
}

TmplConnectorList r3_8ozi() {
  return {r3SupplyStrip(0, 27000, 15000), StripBuilder(2, 0, 27000, 45000).range(6, 13, 5, kI3).done(),
          StripBuilder(3, 0, 60000, 45000).range(14, 21, 13, kO3).done()};
}

// The empty prefix is passed only to reach the last argument, which gives all thirteen outputs a
// switch box. The strip has to be on side 3, since switchBoxOf returns an empty box for other
// sides.
TmplConnectorList r3_8i13o() {
  return {r3SupplyStrip(0, 27000, 15000), StripBuilder(2, 0, 27000, 43000).range(6, 13, 5, kI3).done(),
          StripBuilder(3, 0, 60000, 16000).range(14, 26, 13, kD2, "", 1).done()};
}

// Two pairs of columns, both in arrow style set 1. Labels jump between strips, for example from
// "38" to "41" on the rightmost column, but the key stays one below the label throughout.
TmplConnectorList r3_32i() {
  return {r3SupplyStrip(1, 20000, 15000),
          StripBuilder(3, 1, 26500, 15000).pin("14", 13, kSupply).pin("15", 14, kGround).pin("16", 15, kBusMinus)
              .pin("17", 16, kBusPlus).pin("18", 17, kGround).done(),
          StripBuilder(3, 1, 26500, 42000).range(19, 26, 18, kI3).done(),
          StripBuilder(2, 1, 20000, 42000).range(6, 13, 5, kI3).done(),
          StripBuilder(2, 1, 58000, 16000).range(27, 28, 26, kGround).done(),
          StripBuilder(3, 1, 65000, 16000).range(37, 38, 36, kGround).done(),
          StripBuilder(2, 1, 58000, 30000).range(29, 36, 28, kI3).done(),
          StripBuilder(3, 1, 65000, 30000).range(41, 48, 40, kI3).done(),
          StripBuilder(2, 1, 58000, 72000).pin("39", 38, kBusMinus).pin("40", 39, kBusPlus).done(),
          StripBuilder(3, 1, 65000, 72000).pin("49", 48, kBusMinus).pin("50", 49, kBusPlus).done()};
}

TmplConnectorList de5D() {
  return {StripBuilder(0, 0, 14000, 40000).range(1, 8, 0, kI3).pin("9", 8, kGround).pin("10", 9, kO3)
              .pin("11", 10, kGround).pin("12", 11, kO3).pin("13", 12, kGround).pin("14", 13, kI3)
              .pin("15", 14, kGround).pin("16", 15, kBusMinus).pin("17", 16, kBusPlus).pin("18", 17, kGround).done(),
          StripBuilder(1, 0, 35000, 69000).pin("19", 18, kSupply).range(20, 25, 19, kD2).range(26, 28, 25, kSupply)
              .pin("29", 28, kGround).done()};
}

TmplConnectorList r34ao() {
  return {StripBuilder(2, 0, 27000, 15000).range(1, 10, 0, kI3).done(),
          StripBuilder(2, 0, 27000, 67000).pin("11", 10, kBusPlus).pin("12", 11, kBusMinus).pin("13", 12, kGround)
              .done(),
          StripBuilder(3, 0, 60000, 17000).range(14, 17, 13, kO3).range(18, 25, 17, kD2).done()};
}

// Key 28 of the "CO2" pin must stay equal to kCo2Key in pinstates.cpp, where type 17 puts this
// pin's block on a special negative channel instead of channel 28.
TmplConnectorList vured6() {
  return {StripBuilder(2, 0, 27000, 23000).pin("1", 0, kBusMinus).pin("2", 1, kBusPlus).pin("3", 2, kBusGround)
              .range(4, 6, 3, kGround).range(7, 14, 6, kI3).done(),
          StripBuilder(3, 0, 55000, 23000).pin("15", 14, kGround).pin("16", 15, kSupply).pin("17", 16, kRelayCommon)
              .range(18, 22, 17, kD2).pin("23", 22, kO3).pin("24", 23, kGround).pin("25", 24, kO3)
              .range(26, 28, 25, kGround).done(),
          StripBuilder(2, 0, 27000, 113000).pin("CO2", 28, kAI2).done()};
}

TmplConnectorList zu5DAD() {
  return {StripBuilder(0, 0, 11000, 40000).pin("1", 0, kSupply).pin("2", 1, kGround).range(3, 15, 2, kI3)
              .pin("16", 15, kBusMinus).pin("17", 16, kBusPlus).pin("18", 17, kGround).done(),
          StripBuilder(1, 0, 11000, 69000).pin("19", 18, kRelayCommon19).range(20, 27, 19, kD2)
              .pin("28", 27, kRelayCommon19).pin("29", 28, kD2).pin("30", 29, kRelayCommon19).pin("31", 30, kD2)
              .pin("32", 31, kRelayCommon19).range(33, 36, 32, kO3).done()};
}

// Fixed pins have empty labels, and the numbering of K and AO starts afresh, so only the keys
// identify a pin: "K1" has key 17, "AO1" key 22 and "AO2" key 24, with a ground on key 23 between
// them.
TmplConnectorList rovan6() {
  return {StripBuilder(2, 0, 27000, 23000).pin("", 0, kBusMinus).pin("", 1, kBusPlus).pin("", 2, kBusGround)
              .pin("", 3, kGround).pin("", 4, kGround).pin("", 5, kGround).range(1, 8, 6, kI5, "AI").done(),
          StripBuilder(3, 0, 55000, 23000).pin("", 14, kGround).pin("", 15, kSupply).pin("", 16, kRelayCommon)
              .range(1, 5, 17, kD2, "K").pin("AO1", 22, kO3).pin("", 23, kGround).range(2, 4, 24, kO3, "AO")
              .pin("", 27, kGround).done()};
}

// Tarvo6 and its variants: the outputs' strips move and take switch boxes.
TmplConnectorList tarvo6(int32_t aoX, int32_t kX, int32_t box) {
  // Keys do not follow the drawing order here: the last two pins of the first strip have keys 25
  // and 26, after "K8" with key 24.
  return {StripBuilder(2, 0, 28000, 13500).pin("", 0, kSupply).pin("", 1, kGround).pin("", 2, kBusMinus)
              .pin("", 25, kBusPlus).pin("", 26, kGround).done(),
          StripBuilder(2, 0, 28000, 47000).range(1, 10, 3, kI5, "AI").done(),
          StripBuilder(3, 0, aoX, 17000).range(1, 4, 13, kO3, "AO", box).done(),
          StripBuilder(3, 0, kX, 53000).range(1, 8, 17, kD2, "K", box).done()};
}

}  // namespace

const TermFunction& termFunction(int32_t code) {
  return (code >= 0 && code < kTermFunctionCount) ? kFunctions[code] : kFunctions[0];
}

// Supply, bus and other codes without an I/O block give 0, which makes addPinBlock return without
// adding anything.
int32_t blockTypeOfCode(int32_t code) {
  if (code >= 1 && code <= 4) return code;
  if (code == 21) return 34;
  if (code == 22) return 35;
  return 0;
}

// Other types pass through unchanged, even those that are no function code; optionIndexOf then
// falls back to option 0 if the pin does not offer the result.
int32_t codeOfBlockType(int32_t type) {
  if (type == 34) return 21;
  if (type == 35) return 22;
  return type;
}

// The groups are the same as for the T3 and PM5E faces in faceKindOf, so a type added to one of
// those belongs here too.
DevDesign devDesignOf(int32_t devType) {
  switch (devType) {
    case 9: case 10: case 13: case 16: return {4, 4, 5000};
    case 15: case 18: return {7, 5, 6400};
    default: return {4, 5, 6400};
  }
}

FaceKind faceKindOf(int32_t devType) {
  switch (devType) {
    case 3: case 4: case 5: case 6: case 7: case 11: return FaceKind::Tivra5;
    case 8: case 12: return FaceKind::Dezar5O;
    case 9: case 10: case 13: case 16: return FaceKind::T3;
    case 15: case 18: return FaceKind::PM5E;
    case 17: return FaceKind::Vured6;
    case 19: return FaceKind::Rovan6;
    case 20: case 21: return FaceKind::Tarvo6;
    case 22: return FaceKind::Tarvo6D;
    default: return FaceKind::Blank;
  }
}

// The layouts are built together on the first call and live until the program ends, so PinStates
// can keep a pointer to the returned list. Types 3 to 7 and 11 share one shell in faceKindOf but
// use three different layouts here.
const TmplConnectorList& connectorsOf(int32_t devType, bool switches) {
  static const TmplConnectorList kNone, kTivra5 = tivra5(), kTivra5C = tivra5C(false), kTivra5D = tivra5C(true),
      kDezar5O = dezar5O(), kR3_8OZI = r3_8ozi(), kR3_8I13O = r3_8i13o(), kR3_32I = r3_32i(), kDE5D = de5D(),
      kR34AO = r34ao(), kVured6 = vured6(), kZU5DAD = zu5DAD(), kRovan6 = rovan6(),
      kTarvo6 = tarvo6(60000, 60000, 0), kTarvo6Sw = tarvo6(56000, 58000, 1), kTarvo6D = tarvo6(56000, 58000, 0);
  switch (devType) {
    case 3: case 4: case 5: case 11: return kTivra5;
    case 6: return kTivra5C;
    case 7: return kTivra5D;
    case 8: case 12: return kDezar5O;
    case 9: return kR3_8OZI;
    case 10: return kR3_8I13O;
    case 13: return kR3_32I;
    case 15: return kDE5D;
    case 16: return kR34AO;
    case 17: return kVured6;
    case 18: return kZU5DAD;
    case 19: return kRovan6;
    // Both variants have the same keys and options, so blocks match either one; only positions and
    // switch boxes differ. Type 22 has the shifted positions without boxes and ignores the flag.
    case 20: case 21: return switches ? kTarvo6Sw : kTarvo6;
    case 22: return kTarvo6D;
    default: return kNone;
  }
}
