// The three text exports of a device, built byte for byte.
#include "fieldcore/exporttext.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "model/blkunits.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "platform/atomicfile.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// The format must consume exactly one int64_t; narrower arguments are widened by the parameter.
// The longest use, "PROCID:" plus a 20-character number, needs 28 bytes with its terminator, so it
// fits the buffer.
std::string printed(const char* format, int64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

std::string displayNameOf(DeviceDef* device) {
  DefCord cord;
  device->getCord(cord);
  return device->getDisplayName(cord);
}

// Low half the program time, high half the configuration time: the last
// eight bytes of the stamp, least significant first.
int64_t programIdOf(DeviceDef* device) {
  // Zeroed first, so bytes that getStamp leaves unwritten count as zero in the id.
  uint8_t stamp[16] = {};
  device->getStamp(stamp);
  uint64_t v = 0;
  // Going down from byte 15 leaves byte 8 lowest: 01 in byte 8 and zeros above it give 1. A top
  // bit set in byte 15 makes the printed id negative.
  for (int i = 15; i >= 8; --i) v = (v << 8) | stamp[i];
  return static_cast<int64_t>(v);
}

// Holds a counted reference to each block while the caller works through the list. Empty slots are
// dropped, so the result can be shorter than countBlocks reports.
std::vector<CountedPtr<FncBlkDef>> blocksOf(DeviceDef* device) {
  std::vector<CountedPtr<FncBlkDef>> out;
  const int32_t n = device->countBlocks(kAllBlocksMask);
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> b = device->getBlockAt(i);
    if (b.isSet()) out.push_back(b);
  }
  return out;
}

// Zero counts as a register here, though modbusAddressText lists a block only from 1 upwards.
bool hasRegister(FncBlkDef* block) { return block->reg >= 0; }

// Writes errorText only on failure, and then it needs room for kExportErrorSize characters. A null
// path stops before replaceFile is called and gets its own message.
bool storeText(const char* path, const std::string& text, bool ownerOnly, char* errorText) {
  std::string error;
  const bool ok = path != nullptr && platform::replaceFile(path, text.data(), text.size(), &error, ownerOnly);
  if (!ok && errorText != nullptr) {
    if (path == nullptr) error = "no file named";
    copyString(errorText, error.c_str(), kExportErrorSize);
  }
  return ok;
}

}  // namespace

// Never cuts: text at or over the width comes back whole and pushes the later columns right.
std::string padRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

const char* analogFormatName(int32_t index) { return formatNameOf(index); }

// The order decides: a digital block never reaches the register format, and Float32 wins over any
// scale. Otherwise a factor of 100 gives "X100", and a factor of 1 gives an empty text, leaving
// just the comma in its column.
std::string modbusFormatText(FncBlkDef* block) {
  if (block->isDigital()) return "(0)Off/(1)On";
  if (block->registerFormat == 1) return "Float32";
  const int32_t scale = formatFactorOf(block->units.format);
  if (scale == 1) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "X%1.0f", static_cast<double>(scale));
  return buf;
}

std::string blockListText(DeviceDef* device, const char* commName) {
  std::string out;
  out += std::string("Node Name: ") + (commName != nullptr ? commName : "") + kLineEnd;
  out += "Device: " + displayNameOf(device) + kLineEnd;
  out += printed("PROCID:%" PRId64, programIdOf(device)) + kLineEnd + kLineEnd;
  out += std::string("Block Name,   Type,  Format,   Units,     MB Reg#,  Description") + kLineEnd;
  out += std::string("------------, ----,  -------,  --------,  -------,  --------------------------") + kLineEnd;
  for (const CountedPtr<FncBlkDef>& b : blocksOf(device)) {
    const std::string format = b->isDigital() ? "On/Off" : analogFormatName(b->units.format);
    // The comma is part of the text, so a block without a register still fills its column.
    // Register 7 becomes "00007,".
    const std::string reg = hasRegister(b.get()) ? printed("%05" PRId64 ",", b->reg) : ",";
    // The padding widths 14, 7, 10, 11 and 10 include the comma and match the heading above;
    // change both together.
    out += padRight(std::string(b->blockName) + ",", 14);
    out += padRight(std::string(blockTypeCodeOf(b->blockType())) + ",", 7);
    out += padRight(format + ",", 10);
    out += padRight(std::string(b->units.unitsText) + ",", 11);
    out += padRight(reg, 10);
    out += b->description.c_str();
    out += kLineEnd;
  }
  return out;
}

std::string modbusAddressText(DeviceDef* device, const char* commName) {
  std::string out;
  out += std::string("Modbus Addresses for Device: ") + (commName != nullptr ? commName : "") + "." +
         displayNameOf(device) + kLineEnd;
  out += std::string("MB Reg, Block Name,   Units,     Format,         Description") + kLineEnd;
  out += std::string("-----,  ------------, --------,  -------------,  --------------------------") + kLineEnd;
  std::vector<CountedPtr<FncBlkDef>> listed;
  for (const CountedPtr<FncBlkDef>& b : blocksOf(device)) {
    // Blocks without a register, or with one outside this range, are left out of the list
    // altogether.
    if (b->reg >= 1 && b->reg <= 65536) listed.push_back(b);
  }
  // The stable sort keeps blocks that share a register in device order, so the same device gives
  // the same text each time.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const CountedPtr<FncBlkDef>& a, const CountedPtr<FncBlkDef>& b) { return a->reg < b->reg; });
  for (const CountedPtr<FncBlkDef>& b : listed) {
    out += printed("%05" PRId64 ",  ", b->reg);
    out += padRight(std::string(b->blockName) + ",", 14);
    out += padRight(std::string(b->units.unitsText) + ",", 11);
    out += padRight(modbusFormatText(b.get()) + ",", 16);
    out += b->description.c_str();
    out += kLineEnd;
    const std::vector<int32_t> regs = b->getRegisters(b->reg);
    // Starts at index 1 because the block's own row already shows its register. Four entries add
    // three lines holding just a number; an empty or single-entry list adds none.
    for (size_t i = 1; i < regs.size(); ++i) out += printed("%05" PRId64, regs[i]) + kLineEnd;
  }
  return out;
}

std::string programHexText(const uint8_t* image, int32_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  if (image == nullptr || size <= 0) return out;
  // Two digits per byte plus two characters per line break. The casts come before the doubling so
  // that it is not done in int32_t.
  out.reserve(static_cast<size_t>(size) * 2 + static_cast<size_t>(size / kProgramBytesPerLine) * 2);
  for (int32_t i = 0; i < size; ++i) {
    // The break goes before the first byte of a new line, so the text has no line end after its
    // last byte, even when the size is an exact multiple.
    if (i > 0 && i % kProgramBytesPerLine == 0) out += kLineEnd;
    // High half first: 0x3A is written as "3A".
    out += kDigits[image[i] >> 4];
    out += kDigits[image[i] & 0x0F];
  }
  return out;
}

// A null device returns false before anything is written, with errorText left as the caller had
// it.
bool writeBlockList(const char* path, DeviceDef* device, const char* commName, char* errorText) {
  if (device == nullptr) return false;
  return storeText(path, blockListText(device, commName), false, errorText);
}

bool writeModbusAddresses(const char* path, DeviceDef* device, const char* commName, char* errorText) {
  if (device == nullptr) return false;
  return storeText(path, modbusAddressText(device, commName), false, errorText);
}

// Unlike the two lists, the program is stored with ownerOnly set.
bool writeProgramText(const char* path, const uint8_t* image, int32_t size, char* errorText) {
  return storeText(path, programHexText(image, size), true, errorText);
}

// The project name is joined without a separator: "P" and "D" give "PD_BLOCKS.txt". A null project
// name adds nothing.
std::string proposedBlockListName(const char* projectName, DeviceDef* device) {
  return std::string(projectName != nullptr ? projectName : "") + device->getName() + "_BLOCKS.txt";
}

// The underscore stays even when commName is null, so device "D" at address 5 gives
// "_D_5_Modbus.txt".
std::string proposedModbusListName(const char* commName, DeviceDef* device) {
  return std::string(commName != nullptr ? commName : "") + "_" + device->getName() + "_" +
         std::to_string(device->getAddress()) + "_Modbus.txt";
}

std::string proposedProgramName(const char* projectName, DeviceDef* device) {
  return std::string(projectName != nullptr ? projectName : "") + device->getName() + "_PROG.txt";
}

std::string withTextExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot in a folder name or right after the last slash does not count: "a.b/list" becomes
  // "a.b/list.txt" and "a/.prog" becomes "a/.prog.txt", while "a/list.csv" stays as it is.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return hasExtension ? path : path + ".txt";
}
