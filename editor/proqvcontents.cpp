/*
 * Keeps the canvas's list of block wrappers in step with the device's blocks. The list's order is
 * the drawing order with the front block last, and its positions are the indices callers pass in.
 * Raising or deleting blocks shifts them, so an index kept across such a call may name another
 * block. Adding and deleting change both the device and the list, then derive the connections
 * again. Selecting also keeps a count of selected logic blocks, which decides whether the block
 * commands are enabled.
 */
#include <algorithm>
#include <new>

#include "editor/contentsmgrparent.h"
#include "mainform/mainedit.h"
#include "editor/proqvcontents_impl.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/timeutil.h"

namespace {

constexpr int32_t kNetworkPcType = 14;

// Adds the upper and lower halves and drops the carry, so different identifiers can fold alike:
// 0x00012345 and 0x00022344 both give 0x2346.
uint32_t identifierFold(uint32_t id) { return ((id & 0xFFFFu) + (id >> 16)) & 0xFFFFu; }

}  // namespace

ProqvContents* makeProqvContents(DeviceDef* device, ContentsMgrParent* parent) {
  return new (std::nothrow) ProqvContentsImpl(device, parent);
}

ProqvContentsImpl::ProqvContentsImpl(DeviceDef* device, ContentsMgrParent* parent)
    : device_(device), parent_(parent), lock_(newSmpLock()) {
  const int32_t n = device_->countBlocks(kAllBlocksMask);
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> def = device_->getBlockAt(i);
    if (def.isSet()) appendBlock(def);
  }
  std::fill(std::begin(values_), std::end(values_), kMissingValue);
  // Connections point at the wrappers, so the list must be filled before they are derived.
  Rebuild();
}

void ProqvContentsImpl::SetPageWidth(int32_t width) { device_->setSettingB(width); }
int32_t ProqvContentsImpl::GetPageWidth() { return device_->getSettingB(); }
void ProqvContentsImpl::SetZoom(int32_t zoom) { device_->setSettingC(zoom); }
int32_t ProqvContentsImpl::GetZoom() { return device_->getSettingC(); }

int32_t ProqvContentsImpl::GetMaxLogicY() {
  int32_t m = 0;
  for (int32_t i : ListBlocks(kProqvLogic, 0)) m = std::max(m, blocks_[static_cast<size_t>(i)]->GetY());
  return m;
}

int32_t ProqvContentsImpl::GetMaxLogicX() {
  int32_t m = 0;
  for (int32_t i : ListBlocks(kProqvLogic, 0)) m = std::max(m, blocks_[static_cast<size_t>(i)]->GetX());
  return m;
}

int32_t ProqvContentsImpl::GetMaxIoRow() {
  int32_t m = 0;
  for (int32_t i : ListBlocks(kProqvInput | kProqvOutput, 0)) m = std::max(m, blocks_[static_cast<size_t>(i)]->GetY());
  return m;
}

CountedPtr<ProqvBlock> ProqvContentsImpl::GetBlock(int32_t index) {
  if (!validIndex(index)) return CountedPtr<ProqvBlock>();
  return blocks_[static_cast<size_t>(index)];
}

FncBlkDef* ProqvContentsImpl::GetBlockDef(int32_t index) {
  return validIndex(index) ? blocks_[static_cast<size_t>(index)]->Def() : nullptr;
}

// Inputs and outputs keep one block a row: the occupant of the wanted row
// moves down one, and so on until a free row is reached.
void ProqvContentsImpl::SetBlockPosition(int32_t index, int32_t x, int32_t y) {
  if (!validIndex(index)) return;
  ProqvBlockImpl* block = blocks_[static_cast<size_t>(index)].get();
  if (block->Kind() == kProqvLogic) {
    block->SetPosition(x, y);
  } else {
    const int32_t row = std::max(y, 0);
    // Only blocks of the same kind are looked at, so an input never pushes an output down.
    const std::vector<int32_t> column = ListBlocks(block->Kind(), 0);
    std::vector<ProqvBlockImpl*> chain;
    // With A, B and C in rows 0, 1 and 3, moving A to row 1 chains A and B: A takes row 1, B row
    // 2, and C stays.
    for (ProqvBlockImpl* cur = block; cur != nullptr;) {
      // Row -1 can't match a wanted row, which is 0 or more, so no block enters the chain twice,
      // even when it is moved to its own row.
      cur->SetPosition(0, -1);  // it no longer holds a row
      chain.push_back(cur);
      const int32_t wanted = row + static_cast<int32_t>(chain.size()) - 1;
      cur = nullptr;
      for (int32_t i : column) {
        ProqvBlockImpl* b = blocks_[static_cast<size_t>(i)].get();
        if (b->GetY() == wanted) {
          cur = b;
          break;
        }
      }
    }
    for (size_t k = 0; k < chain.size(); ++k) chain[k]->SetPosition(0, row + static_cast<int32_t>(k));
  }
  device_->changed(0);
}

// Call this before def is added to the device: the scan would otherwise meet def itself and never
// end. A new stamp may clash with a block already passed, hence the restart.
void ProqvContentsImpl::makeIdentifierDistinct(FncBlkDef* def) {
  const int32_t n = device_->countBlocks(kAllBlocksMask);
  for (int32_t i = 0; i < n; ++i) {
    CountedPtr<FncBlkDef> other = device_->getBlockAt(i);
    if (other.isSet() && identifierFold(other->stamp) == identifierFold(def->stamp)) {
      def->stamp = nextUniqueSeconds();
      i = -1;  // scan again from the first block
    }
  }
}

int32_t ProqvContentsImpl::AddBlock(int32_t typeId, int32_t x, int32_t y) {
  const char* name = device_->uniqueBlockName(blockTypeCodeOf(typeId));
  CountedPtr<FncBlkDef> def(newBlockDef(typeId, name, 0));
  if (def.isEmpty()) return -1;  // a physical I/O type (the device makes those) or no type
  def->canvasX = x;
  def->canvasY = y;
  if (device_->getDevType() == kNetworkPcType) makeIdentifierDistinct(def.get());
  device_->addBlock(def);
  appendBlock(def);
  Rebuild();
  return GetBlockCount() - 1;
}

void ProqvContentsImpl::appendBlock(const CountedPtr<FncBlkDef>& def) {
  CountedPtr<ProqvBlockImpl> b(new (std::nothrow) ProqvBlockImpl(def));
  if (b.isSet()) blocks_.push_back(b);
}

// An index out of range moves nothing but still gets the last index as its answer, which is -1
// when there are no blocks.
int32_t ProqvContentsImpl::BringToFront(int32_t index) {
  const int32_t last = GetBlockCount() - 1;
  if (validIndex(index) && index != last) BringListToFront({index});
  return last;
}

// The moved blocks end up in the order of indices, with repeats and invalid ones skipped: A B C D
// with {2, 0} becomes B D C A.
void ProqvContentsImpl::BringListToFront(const std::vector<int32_t>& indices) {
  std::vector<CountedPtr<ProqvBlockImpl>> moved;
  std::vector<int32_t> valid;
  for (int32_t i : indices) {
    if (!validIndex(i) || std::find(valid.begin(), valid.end(), i) != valid.end()) continue;
    valid.push_back(i);
    // The counted pointer keeps the wrapper alive while it is erased from the list below.
    moved.push_back(blocks_[static_cast<size_t>(i)]);
  }
  std::sort(valid.rbegin(), valid.rend());  // highest first keeps the others in place
  for (int32_t i : valid) blocks_.erase(blocks_.begin() + i);
  blocks_.insert(blocks_.end(), moved.begin(), moved.end());
}

void ProqvContentsImpl::setFlag(int32_t index, int32_t flag, bool on) {
  if (!validIndex(index)) return;
  ProqvBlockImpl* b = blocks_[static_cast<size_t>(index)].get();
  // The count must change before the flag does, as it compares with the old state: selecting a
  // selected block again adds nothing.
  if (flag == ProqvBlockImpl::kSelected && b->KindOf() == kProqvLogic && b->IsSelected() != on) selectedLogic_ += on ? 1 : -1;
  b->SetFlag(flag, on);
}

void ProqvContentsImpl::refreshBlockCommands() {
  if (mainFormEdit() != nullptr) mainFormEdit()->enableBlockCommands(selectedLogic_ > 0);
}

void ProqvContentsImpl::Select(int32_t index) {
  if (!validIndex(index)) return;
  setFlag(index, ProqvBlockImpl::kSelected, true);
  refreshBlockCommands();
}

void ProqvContentsImpl::Deselect(int32_t index) {
  if (!validIndex(index)) return;
  setFlag(index, ProqvBlockImpl::kSelected, false);
  refreshBlockCommands();
}

void ProqvContentsImpl::DeselectAll() {
  for (int32_t i = 0; i < GetBlockCount(); ++i) Deselect(i);
  // With no blocks the loop makes no call, so the commands are greyed here in any case.
  if (mainFormEdit() != nullptr) mainFormEdit()->enableBlockCommands(false);
}

void ProqvContentsImpl::SetDragging(int32_t index) { setFlag(index, ProqvBlockImpl::kDragging, true); }

void ProqvContentsImpl::ClearDragging(int32_t index) { setFlag(index, ProqvBlockImpl::kDragging, false); }

std::vector<int32_t> ProqvContentsImpl::ListBlocks(int32_t kindMask, int32_t flagMask) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < GetBlockCount(); ++i) {
    const ProqvBlockImpl* b = blocks_[static_cast<size_t>(i)].get();
    if ((b->KindOf() & kindMask) != 0 && (b->Flags() & flagMask) == flagMask) out.push_back(i);
  }
  return out;
}

bool ProqvContentsImpl::CutSelected() {
  // Copying comes first because the selected wrappers are gone after the delete.
  CopySelected();
  return DeleteSelected();
}

// Only logic blocks are deleted here: inputs and outputs belong to the
// device's hardware.
bool ProqvContentsImpl::DeleteSelected() {
  const std::vector<int32_t> list = ListBlocks(kProqvLogic, ProqvBlockImpl::kSelected);
  // The device's index is looked up for each block, since the list follows the drawing order and
  // not the device's.
  for (int32_t i : list) device_->removeBlock(device_->indexOfBlockDef(blocks_[static_cast<size_t>(i)]->Def()));
  // Erasing from the highest index down keeps the remaining ones right: for {1, 3}, 3 goes first
  // and 1 still names the same block.
  for (auto it = list.rbegin(); it != list.rend(); ++it) blocks_.erase(blocks_.begin() + *it);
  selectedLogic_ = 0;  // every selected logic block went
  // The old connections hold plain pointers to wrappers just erased, so they must be derived again
  // before they are read.
  Rebuild();
  refreshBlockCommands();
  return !list.empty();
}

// The pointer leads into the connection list, so don't keep it across a Rebuild.
const Connection* ProqvContentsImpl::GetConnection(int32_t index) {
  if (index < 0 || index >= GetConnectionCount()) return nullptr;
  return &connections_[static_cast<size_t>(index)];
}

// Only the source end is compared, so wires that arrive at the block are left out, while its stub
// is included.
std::set<int32_t> ProqvContentsImpl::ConnectionsFrom(ProqvBlock* block) {
  std::set<int32_t> out;
  for (size_t i = 0; i < connections_.size(); ++i) {
    if (connections_[i].source.block == block) out.insert(static_cast<int32_t>(i));
  }
  return out;
}
