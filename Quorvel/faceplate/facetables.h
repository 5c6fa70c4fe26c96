// The static data of device faceplates: the terminal functions a pin can
// take (label, direction, arrow kind), the terminal strips of each model
// with their pins and option lists, and the design data (aspect, pin pitch)
// of each device type. No drawing here: the faceplate control uses these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kTermFunctionCount = 23;
// Function directions: no arrow, into the device, out of the device.
enum TermDirection : int32_t { TD_NONE = 0, TD_IN = 1, TD_OUT = 2 };

struct TermFunction {
  const char* label;
  int32_t direction;
  int32_t kind;  // arrow kind: 0 digital, 1 analog, 2 supply or bus, 5 counter, 6 frequency
};

// The function of a code; code 0 (none) outside 0..22.
const TermFunction& termFunction(int32_t code);
// The block type a function code stands for (1..4, 34, 35); 0 for none.
int32_t blockTypeOfCode(int32_t code);
// The function code of a block type (34 -> 21, 35 -> 22, else the type).
int32_t codeOfBlockType(int32_t type);

struct TmplPin {
  std::string label;
  int32_t key = 0;
  int32_t switchBox = 0;
  std::vector<int32_t> options;  // the first is the default
};

struct TmplConnector {
  int32_t side = 0;  // 0 strip above its line, 1 below, 2 left column, 3 right column
  int32_t set = 0;   // arrow style set
  int32_t x = 0, y = 0;
  std::vector<TmplPin> pins;
};

using TmplConnectorList = std::vector<TmplConnector>;

constexpr int32_t kMaxConnectors = 12;
constexpr int32_t kMaxPins = 64;

struct DevDesign {
  int32_t aspectWidth;
  int32_t aspectHeight;
  int32_t pinPitch;  // design units
};
DevDesign devDesignOf(int32_t devType);

// The look of a device type: which shell and display draw it.
enum class FaceKind { Blank, Tivra5, Dezar5O, T3, PM5E, Vured6, Rovan6, Tarvo6, Tarvo6D };
FaceKind faceKindOf(int32_t devType);

// The strips of a device type (empty for a blank face); types 20 and 21
// take the variant with switch boxes when switches is set.
const TmplConnectorList& connectorsOf(int32_t devType, bool switches);
