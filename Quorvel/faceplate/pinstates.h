// The pins' current functions on a faceplate and the edits that keep them
// in step with the device's I/O blocks: the reload from the blocks, stepping
// a pin through its options (replacing its block) and the switch boxes
// (a pair of switch-position inputs on channels key + 100 and key + 1000).
#pragma once

#include <cstdint>

#include "Quorvel/faceplate/facetables.h"

class DeviceDef;

struct PinState {
  int32_t option = 0;   // index into the pin's options
  uint8_t switchOn = 0;
};

// Connector and pin of a strip pin; (-1, -1) for none.
struct PinRef {
  int32_t connector = -1;
  int32_t pin = -1;
  bool valid() const { return connector >= 0 && pin >= 0; }
  bool operator==(const PinRef&) const = default;
};

class PinStates {
 public:
  PinStates();
  // The template's strips (kept by reference) and the device type.
  void bind(const TmplConnectorList* connectors, int32_t devType);
  // Every pin to option 0 and switch off, then from the device's blocks.
  void reload(DeviceDef* device);
  PinState& at(PinRef ref) { return states_[ref.connector][ref.pin]; }
  // The function code a pin shows now.
  int32_t currentCode(PinRef ref) const;
  // The first pin (connector and pin order) whose key equals key.
  PinRef pinOfKey(int32_t key) const;
  // Next (forward) or previous function of an option pin, its block replaced.
  void step(DeviceDef* device, PinRef ref, bool forward);
  // Flips a switch pin and adds or removes its two switch-position inputs.
  void toggleSwitch(DeviceDef* device, PinRef ref);

 private:
  void removePinBlock(DeviceDef* device, int32_t key);
  void addPinBlock(DeviceDef* device, int32_t code, int32_t key);

  const TmplConnectorList* connectors_ = nullptr;
  int32_t devType_ = 0;
  PinState states_[kMaxConnectors][kMaxPins];
};

// The position of a code in a pin's options, 0 when it is not there.
int32_t optionIndexOf(const TmplPin& pin, int32_t code);
// The arrow widget's direction (0 left, 1 right, 2 up, 3 down) of a strip
// side and a function direction.
int32_t arrowDirectionOf(int32_t side, int32_t direction);
// The index of the first I/O block on a channel, -1 when there is none.
int32_t findIoBlockOnChannel(DeviceDef* device, int32_t channel);
// Removes the first I/O block on a channel; false when there is none.
bool removeIoBlockOnChannel(DeviceDef* device, int32_t channel);
