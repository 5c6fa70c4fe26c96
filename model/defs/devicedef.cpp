// The device: blocks, stamps, settings and change notifications.
#include <algorithm>
#include <cstring>

#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/defs/devicedef_impl.h"
#include "model/devtables.h"
#include "model/textfield.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/timeutil.h"

namespace {

// FILETIME of 2000-01-01 00:00:00.
constexpr uint64_t kFileTime2000 = 125911584000000000ULL;

}  // namespace

// Whole seconds on the local clock; part seconds are dropped. A local time of 2000-01-01 00:01:00
// gives 60.
uint32_t secondsSince2000() {
  return static_cast<uint32_t>((getLocalFileTime() - kFileTime2000) / kFileTimeUnitsPerSecond);
}

// A new device starts with all three times at 0 and without a parent. addBlock() is what first
// moves the program and config times.
DeviceDefImpl::DeviceDefImpl(int32_t devType, const char* name, int32_t address, uint8_t kind)
    : DeviceDef(kind), devType_(devType), address_(address), aux_(newAuxInfo()) {
  // The base setter is called directly, because the override would go through changed(CF_NAME) and
  // give a new device an edit time.
  QVDef::setName(name);
}

DeviceDefImpl::~DeviceDefImpl() {
  // Blocks that others still hold must not reach a freed device.
  for (auto& b : blocks_) {
    // A block that was put into another device since then already points there, and that link must
    // stay.
    if (b->parent == this) b->parent = nullptr;
  }
}

// Goes through changed(), so a rename moves the edit time and with it the device's stamp.
void DeviceDefImpl::setName(const char* text) {
  QVDef::setName(text);
  changed(CF_NAME);
}

// A device with a parent lets the parent fill the cord. One that stands alone builds a
// device-level cord from its own address and stamp.
void DeviceDefImpl::getCord(DefCord& cord) {
  uint8_t stamp[kDeviceStampSize];
  getStamp(stamp);
  if (parent_ != nullptr) {
    parent_->getDeviceCord(cord, this, stamp);
    return;
  }
  cord.clear();
  cord.level = kCordDevice;
  cord.deviceAddress = address_;
  std::memcpy(cord.deviceStamp, stamp, kDeviceStampSize);
}

// Starts from the device's cord and raises it to block level. A null block, or one this device
// does not hold, gives index -1; a null block also gives an empty name.
DefCord& DeviceDefImpl::getBlockCord(DefCord& out, FncBlkDef* block) {
  getCord(out);
  out.level = kCordBlock;
  out.blockIndex = indexOfBlockDef(block);
  const char* name = block != nullptr ? block->getName() : nullptr;
  copyString(out.blockName, name != nullptr ? name : "", DefCord::kNameSize);
  return out;
}

// Packs the three times little-endian: edit time in bytes 0 to 7, program time in 8 to 11, config
// time in 12 to 15. A program time of 0x01020304 is stored as 04 03 02 01. A change to any of the
// times therefore changes the stamp.
uint8_t* DeviceDefImpl::getStamp(uint8_t out[16]) {
  putU32LE(static_cast<uint32_t>(editTime_), out);
  putU32LE(static_cast<uint32_t>(editTime_ >> 32), out + 4);
  putU32LE(programTime_, out + 8);
  putU32LE(configTime_, out + 12);
  return out;
}

// Gives "Boiler(05)" for a device at address 5, and "Boiler(05).PID1" when the cord goes down to a
// block. The text lives in displayBuffer_, so the next call overwrites it.
const char* DeviceDefImpl::getDisplayName(DefCord cord) {
  formatToBuffer(displayBuffer_, sizeof displayBuffer_, "%s(%02d)", getName(), address_);
  if (cord.level > kCordDevice) {
    // A cord from elsewhere may name an index this device no longer has:
    // then the cord's own block name is shown.
    CountedPtr<FncBlkDef> block = getBlockAt(cord.blockIndex);
    char blockName[DefCord::kNameSize];
    copyString(blockName, cord.blockName, sizeof blockName);
    appendString(displayBuffer_, ".", sizeof displayBuffer_);
    appendString(displayBuffer_, block.isSet() ? block->getName() : blockName, sizeof displayBuffer_);
  }
  return displayBuffer_;
}

void DeviceDefImpl::setAddress(int32_t address) {
  address_ = address;
  // Sent after the new address is stored, because changed() passes address_ on to the parent.
  changed(CF_DEVICE_LIST);
}

// Without a parent the mode is not even stored; setScanMode() is the way to set it then. The
// notice goes straight to the parent with -1 in place of this device's address.
void DeviceDefImpl::setScanModeNotify(int32_t mode) {
  if (parent_ == nullptr) return;
  scanMode_ = mode;
  parent_->changed(CF_DEVICE_LIST, -1);
}

void DeviceDefImpl::setPassword(const char* text) {
  if (text == nullptr) text = "";
  // Setting the same password again is no change, so the parent hears nothing.
  if (std::strcmp(text, password_) == 0) return;
  // Flags of 0 tell the parent that something changed but move none of the three times.
  changed(0);
  // save() writes the whole field, so the tail of a longer old password must not stay behind a
  // shorter new one.
  std::memset(password_, 0, sizeof password_);
  copyString(password_, text, kDevicePasswordSize);
}

void DeviceDefImpl::setSettingB(int32_t value) {
  // The parent is told before the new value is stored, and only if the value differs.
  if (value != settingB_) changed(0);
  settingB_ = value;
}

void DeviceDefImpl::setSettingC(int32_t value) {
  if (value != settingC_) changed(0);
  settingC_ = value;
}

// Passes the change up, then moves this device's own times. A program change moves both program
// and config time, a config change only the config time, and a rename only the edit time. The
// times move even when there is no parent.
void DeviceDefImpl::changed(uint32_t flags) {
  if (parent_ != nullptr) parent_->changed(flags, address_);
  if ((flags & (CF_PROGRAM | CF_CONFIG_A | CF_CONFIG_B)) != 0) {
    const uint32_t now = secondsSince2000();  // one clock reading for both times
    configTime_ = now;
    if ((flags & CF_PROGRAM) != 0) programTime_ = now;
  }
  if ((flags & CF_NAME) != 0) editTime_ = getLocalFileTime();
}

// Takes in a change at another address: the config time moves only if a block here reads from or
// writes to that address. The flags are tested first because referencesAddress() builds whole
// sets. The parent is not notified from here.
void DeviceDefImpl::setChangeTime(uint32_t flags, int32_t address) {
  if ((flags & (CF_PROGRAM | CF_DEVICE_LIST)) != 0 && referencesAddress(address)) configTime_ = secondsSince2000();
}

DeviceDef* DeviceDefImpl::getSiblingByAddress(int32_t address) {
  return parent_ != nullptr ? parent_->getDeviceByAddress(address) : nullptr;
}

DeviceDef* DeviceDefImpl::getInternalDevice() {
  return parent_ != nullptr ? parent_->getInternalDevice() : nullptr;
}

MutableNameList* DeviceDefImpl::getCommNames() { return parent_ != nullptr ? parent_->getCommNames() : nullptr; }

// The size is written only when the entry exists; on a null result the caller's variable keeps its
// old value.
const uint8_t* DeviceDefImpl::getAux(const char* name, int32_t& size) {
  const AuxData d = aux_->get(name);
  if (d.data == nullptr) return nullptr;
  size = d.size;
  return d.data;
}

void DeviceDefImpl::setAux(const char* name, const void* data, int32_t size, uint32_t flags) {
  const AuxData d = aux_->get(name);
  // An entry with the same size and bytes is left alone and sends no notice. The size test comes
  // first, so memcmp never sees null data or a negative size turned into a huge one.
  if (d.data != nullptr && d.size == size &&
      (size <= 0 || (data != nullptr && std::memcmp(d.data, data, static_cast<size_t>(size)) == 0))) {
    return;
  }
  aux_->set(name, data, size);
  changed(flags);
}

void DeviceDefImpl::renameInBlocks(DefCord from, DefCord to) {
  // Comm renames (level 2) go down too, so that remote reads follow the comm.
  if (to.level < kCordComm) return;
  for (auto& b : blocks_) b->renameCordRef(from, to);
}

// Blocks.

int32_t DeviceDefImpl::countBlocks(int32_t mask) {
  // This mask also counts blocks that have no type flag at all. save() relies on that, since it
  // writes every block after this count.
  if (mask == kAllBlocksMask) return blockCount();
  return static_cast<int32_t>(
      std::count_if(blocks_.begin(), blocks_.end(), [&](const CountedPtr<FncBlkDef>& b) {
        // One shared bit is enough for a block to count.
        return (blockFlagsOf(b.get()) & mask) != 0;
      }));
}

// Gives the row below the lowest one in use and does not fill gaps: rows 1 and 4 give 5, and no
// matching block gives 1.
int32_t DeviceDefImpl::nextCanvasRow(int32_t flag) {
  int32_t top = 0;
  for (auto& b : blocks_) {
    if ((blockFlagsOf(b.get()) & flag) != 0) top = std::max(top, b->canvasY);
  }
  return top + 1;
}

// The choice depends on block type and channel, and for a PID on its action. An AO on channel 8
// asks for 102, a PID with constant action 0.0 for 105.
int32_t DeviceDefImpl::fixedRegisterOf(FncBlkDef* block) {
  const int32_t channel = blockChannelOf(block);
  switch (block->blockType()) {
    case BT_AO:
      if (channel == 2 || channel == 8 || channel == 12) return 102;
      if (channel == 3 || channel == 9 || channel == 13) return 103;
      return -1;
    case BT_DO: return channel == -8 ? 121 : -1;
    case BT_PID: {
      const BlkParm& action = static_cast<PIDFncBlkDef*>(block)->action;
      // A dynamic action has no constant to choose between the two registers.
      if (action.dynamic) return -1;
      if (action.constant == 1.0) return 104;
      if (action.constant == 0.0) return 105;
      return -1;
    }
    default: return -1;
  }
}

// Places a new block on the canvas, inserts it in sorted order, reports a program change and then
// gives it its fixed register if that is free. Returns the block's index, or -1 for an empty
// pointer.
int32_t DeviceDefImpl::addBlock(CountedPtr<FncBlkDef> block) {
  if (block.isEmpty()) return -1;
  block->parent = this;
  const int32_t flags = blockFlagsOf(block.get());
  for (int32_t flag : {BF_PHYSICAL_INPUT, BF_PHYSICAL_OUTPUT}) {
    if ((flags & flag) == 0) continue;
    block->canvasX = 0;
    // Worked out before the insertion, so the block's own old row does not count.
    block->canvasY = nextCanvasRow(flag);
  }
  const int32_t index = insertBlock(block);
  changed(CF_PROGRAM);
  const int32_t reg = fixedRegisterOf(block.get());
  // The first block to ask gets the register. If a block on channel 2 already uses 102, an AO
  // added on channel 8 keeps the reg it came with.
  if (reg >= 0 && findBlockByRegister(reg).isEmpty()) block->reg = reg;
  return index;
}

// Only inserts and links the block: no notice, canvas row or register. The loader uses it directly
// so that stored values and times stay as read.
int32_t DeviceDefImpl::insertBlock(CountedPtr<FncBlkDef> block) {
  if (block.isEmpty()) return -1;
  block->parent = this;
  // Blocks that compare equal keep the order in which they came, because upper_bound places the
  // new one after them.
  auto at = std::upper_bound(blocks_.begin(), blocks_.end(), block,
                             [](const CountedPtr<FncBlkDef>& a, const CountedPtr<FncBlkDef>& b) {
                               return blockOrderLess(a.get(), b.get());
                             });
  at = blocks_.insert(at, block);
  return static_cast<int32_t>(at - blocks_.begin());
}

void DeviceDefImpl::removeBlock(int32_t index) {
  if (index < 0 || index >= blockCount()) return;
  // Sent while the block is still in the list, so the parent sees the device as it was before the
  // removal.
  changed(CF_PROGRAM);
  // A holder elsewhere (an editor, the clipboard) may outlive this device:
  // the block must not keep pointing at it.
  FncBlkDef* block = blocks_[static_cast<size_t>(index)].get();
  if (block->parent == this) block->parent = nullptr;
  blocks_.erase(blocks_.begin() + index);
}

// Compares the stored reg field only, whereas findBlockByRegister() asks each block whether it
// uses the register.
int32_t DeviceDefImpl::indexOfRegister(int32_t reg) {
  if (reg < 0) return -1;
  for (int32_t i = 0; i < blockCount(); ++i) {
    if (blocks_[static_cast<size_t>(i)]->reg == reg) return i;
  }
  return -1;
}

int32_t DeviceDefImpl::findBlock(const char* name) {
  char key[kBlockNameSize];
  // The search text is cut to the size of a block name, so an overlong name still finds the block
  // that stores its shortened form.
  copyString(key, name != nullptr ? name : "", kBlockNameSize);
  // The terminator is compared too, otherwise "PID1" would match "PID10".
  const size_t n = std::strlen(key) + 1;
  for (int32_t i = 0; i < blockCount(); ++i) {
    if (equalsNoCaseN(blocks_[static_cast<size_t>(i)]->blockName, key, n)) return i;
  }
  return -1;
}

int32_t DeviceDefImpl::indexOfBlockDef(FncBlkDef* block) {
  for (int32_t i = 0; i < blockCount(); ++i) {
    if (blocks_[static_cast<size_t>(i)].get() == block) return i;
  }
  return -1;
}

// An unknown name becomes index -1, which getBlockAt() turns into an empty pointer.
CountedPtr<FncBlkDef> DeviceDefImpl::getBlockByName(const char* name) { return getBlockAt(findBlock(name)); }

CountedPtr<FncBlkDef> DeviceDefImpl::getBlockAt(int32_t index) {
  if (index < 0 || index >= blockCount()) return CountedPtr<FncBlkDef>();
  return blocks_[static_cast<size_t>(index)];
}

CountedPtr<FncBlkDef> DeviceDefImpl::findBlockByRegister(int32_t reg) {
  for (auto& b : blocks_) {
    if (b->usesRegister(reg)) return b;
  }
  return CountedPtr<FncBlkDef>();
}

// Appends to the list without clearing it. The entries are the pointers from getName(), not copies
// of the text, and an excluded flag wins over an included one.
void DeviceDefImpl::collectBlockNames(std::vector<const char*>& out, int32_t include, int32_t exclude) {
  for (auto& b : blocks_) {
    const int32_t flags = blockFlagsOf(b.get());
    if ((flags & include) != 0 && (flags & exclude) == 0) out.push_back(b->getName());
  }
}

// Among count + 1 candidates that differ in their first 15 characters one
// is free; the bound also ends the search for bases too long to differ.
const char* DeviceDefImpl::uniqueBlockName(const char* base) {
  if (base == nullptr) base = "";
  // With AI1 and AI2 present, the base "AI" gives "AI3". Numbering starts at 1 and the first gap
  // is taken.
  for (int32_t n = 1; n <= blockCount() + 1; ++n) {
    formatToBuffer(nameBuffer_, sizeof nameBuffer_, "%s%d", base, n);
    if (findBlock(nameBuffer_) < 0) break;
  }
  return nameBuffer_;
}

// Gives an empty text when no name can be composed. The result shares nameBuffer_ with
// uniqueBlockName(), so a call to either overwrites it.
const char* DeviceDefImpl::defaultIoName(int32_t devType, int32_t ioType, int32_t index, int32_t mode) {
  char name[sizeof nameBuffer_];
  if (!composeIoName(devType, ioType, index, mode, name, sizeof name)) {
    nameBuffer_[0] = '\0';
    return nameBuffer_;
  }
  copyString(nameBuffer_, name, sizeof nameBuffer_);
  for (int32_t d = 1; d <= blockCount() + 1 && findBlock(nameBuffer_) >= 0; ++d) {
    // Each try starts from the plain name kept in the local buffer, giving X-1 and then X-2 rather
    // than X-1-2.
    formatToBuffer(nameBuffer_, sizeof nameBuffer_, "%s-%d", name, d);
  }
  return nameBuffer_;
}
