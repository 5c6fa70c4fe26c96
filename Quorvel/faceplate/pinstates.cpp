/*
 * Keeps the function shown on each pin in step with the device's I/O blocks, matching a pin's key
 * to a block's channel. A reload derives all pin states from the blocks, while stepping a pin or
 * flipping a switch changes state and blocks together. Strips must be bound before pins are
 * stepped, toggled or read, and a reload should follow each bind, because the states are indexed
 * by strip and pin position. Type 17 treats its CO2 pin apart, trading that input against the
 * temperature input.
 */
#include "Quorvel/faceplate/pinstates.h"

#include <algorithm>

#include "model/blk_io.h"
#include "model/devicedef.h"

namespace {

constexpr int32_t kVured6Type = 17;
constexpr int32_t kCo2Key = 28;
constexpr int32_t kCo2Channel = -19;
constexpr int32_t kTintChannel = -3;

bool isIoBlock(FncBlkDef* block) { return (blockFlagsOf(block) & (BF_PHYSICAL_INPUT | BF_PHYSICAL_OUTPUT)) != 0; }

}  // namespace

// Blocks that are neither physical inputs nor outputs are passed over even if their channel
// matches. The index holds only until the block list changes, so removal uses it at once.
int32_t findIoBlockOnChannel(DeviceDef* device, int32_t channel) {
  const int32_t n = device->countBlocks(kAllBlocksMask);
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> block = device->getBlockAt(i);
    if (block && isIoBlock(block.get()) && blockChannelOf(block.get()) == channel) return i;
  }
  return -1;
}

bool removeIoBlockOnChannel(DeviceDef* device, int32_t channel) {
  const int32_t index = findIoBlockOnChannel(device, channel);
  if (index < 0) return false;
  device->removeBlock(index);
  return true;
}

int32_t optionIndexOf(const TmplPin& pin, int32_t code) {
  for (size_t i = 0; i < pin.options.size(); ++i) {
    if (pin.options[i] == code) return static_cast<int32_t>(i);
  }
  return 0;
}

// The tables are indexed by side. An input on a left column (side 2) points right (1), an output
// there points left (0); directions other than TD_IN share the second table.
int32_t arrowDirectionOf(int32_t side, int32_t direction) {
  static const int32_t kInto[4] = {3, 2, 1, 0};
  static const int32_t kOther[4] = {2, 3, 0, 1};
  if (side < 0 || side > 3) return 0;
  return direction == TD_IN ? kInto[side] : kOther[side];
}

PinStates::PinStates() = default;

void PinStates::bind(const TmplConnectorList* connectors, int32_t devType) {
  connectors_ = connectors;
  devType_ = devType;
}

int32_t PinStates::currentCode(PinRef ref) const {
  const TmplPin& pin = (*connectors_)[ref.connector].pins[ref.pin];
  const int32_t option = states_[ref.connector][ref.pin].option;
  if (option < 0 || option >= static_cast<int32_t>(pin.options.size())) return 0;
  return pin.options[option];
}

PinRef PinStates::pinOfKey(int32_t key) const {
  if (connectors_ == nullptr) return {};
  const int32_t nc = std::min<int32_t>(static_cast<int32_t>(connectors_->size()), kMaxConnectors);
  for (int32_t c = 0; c < nc; ++c) {
    const auto& pins = (*connectors_)[c].pins;
    const int32_t np = std::min<int32_t>(static_cast<int32_t>(pins.size()), kMaxPins);
    for (int32_t p = 0; p < np; ++p) {
      if (pins[p].key == key) return {c, p};
    }
  }
  return {};
}

// States are cleared before the null checks, so without a device all pins still fall back to
// option 0.
void PinStates::reload(DeviceDef* device) {
  for (auto& row : states_) {
    for (auto& state : row) state = PinState{};
  }
  if (device == nullptr || connectors_ == nullptr) return;
  const int32_t n = device->countBlocks(kAllBlocksMask);
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> block = device->getBlockAt(i);
    if (!block || !isIoBlock(block.get())) continue;
    const int32_t c = blockChannelOf(block.get());
    PinRef ref;
    int32_t code = codeOfBlockType(block->blockType());
    // Of a switch's two inputs, only the one on key + 1000 marks it as on: channel 1017 sets the
    // switch of key 17. Its partner on channel 117 matches no pin key and is ignored.
    if (c > 999) {
      ref = pinOfKey(c - 1000);
      if (ref.valid()) at(ref).switchOn = 1;
      continue;
    }
    if (c == kCo2Channel && devType_ == kVured6Type) {
      ref = pinOfKey(kCo2Key);
      code = block->blockType();
    } else if (c >= 0) {
      ref = pinOfKey(c);
    }
    // Negative channels other than the CO2 one leave ref invalid and change no pin.
    if (ref.valid()) at(ref).option = optionIndexOf((*connectors_)[ref.connector].pins[ref.pin], code);
  }
}

void PinStates::removePinBlock(DeviceDef* device, int32_t key) {
  if (devType_ == kVured6Type && key == kCo2Key) {
    // Without the CO2 input the device measures its own temperature again.
    if (findIoBlockOnChannel(device, kTintChannel) < 0) {
      auto* tint = new AIFncBlkDef("Tint", kTintChannel, 777);
      tint->reg = 101;
      device->addBlock(CountedPtr<FncBlkDef>(tint));
    }
    key = kCo2Channel;
  }
  removeIoBlockOnChannel(device, key);
}

void PinStates::addPinBlock(DeviceDef* device, int32_t code, int32_t key) {
  const int32_t type = blockTypeOfCode(code);
  if (type == 0) return;
  const char* name = device->defaultIoName(device->getDevType(), type, key, -1);
  FncBlkDef* block = nullptr;
  switch (type) {
    case BT_AI:
      if (devType_ == kVured6Type && key == kCo2Key) {
        // The loop clears every I/O block on the temperature channel, including the one
        // removePinBlock may have added just before in the same step.
        while (removeIoBlockOnChannel(device, kTintChannel)) {
        }
        auto* co2 = new AIFncBlkDef(name, kCo2Channel, 256);
        co2->units.setUnitsText("PPM");
        co2->units.high = 1600.0f;
        co2->inputType = 8;
        block = co2;
      } else {
        block = new AIFncBlkDef(name, key, 783);
      }
      break;
    case BT_AO: block = new AOFncBlkDef(name, key); break;
    case BT_DI: block = new DIFncBlkDef(name, key); break;
    case BT_DO: block = new DOFncBlkDef(name, key); break;
    case BT_CI: block = new CIFncBlkDef(name, key); break;
    case BT_FI: block = new FIFncBlkDef(name, key); break;
    default: return;
  }
  device->addBlock(CountedPtr<FncBlkDef>(block));
}

// The old block goes before the option changes, so the channel is free for the new one. Adding n
// before the modulo lets a backward step wrap: with n 3, option 0 goes to (0 + 2) % 3 = 2. Landing
// on code 0 leaves the pin without a block.
void PinStates::step(DeviceDef* device, PinRef ref, bool forward) {
  const TmplPin& pin = (*connectors_)[ref.connector].pins[ref.pin];
  const int32_t n = static_cast<int32_t>(pin.options.size());
  if (n < 2) return;
  removePinBlock(device, pin.key);
  PinState& state = at(ref);
  state.option = forward ? (state.option + 1) % n : (state.option + n - 1) % n;
  addPinBlock(device, pin.options[state.option], pin.key);
}

void PinStates::toggleSwitch(DeviceDef* device, PinRef ref) {
  const int32_t key = (*connectors_)[ref.connector].pins[ref.pin].key;
  // Both inputs are removed in either direction, so switching on cannot leave duplicates. The
  // pin's own block on channel key is not touched.
  removeIoBlockOnChannel(device, key + 100);
  removeIoBlockOnChannel(device, key + 1000);
  PinState& state = at(ref);
  state.switchOn = state.switchOn ? 0 : 1;
  if (!state.switchOn) return;
  const int32_t type = device->getDevType();
  // The two positions of the hand switch, both inputs in mode 1.
  auto* hand = new DIFncBlkDef(device->defaultIoName(type, BT_DI, key, 1), key + 100);
  hand->normallyOpen = 1;
  device->addBlock(CountedPtr<FncBlkDef>(hand));
  auto* automatic = new DIFncBlkDef(device->defaultIoName(type, BT_DI, key, 0), key + 1000);
  automatic->normallyOpen = 1;
  device->addBlock(CountedPtr<FncBlkDef>(automatic));
}
