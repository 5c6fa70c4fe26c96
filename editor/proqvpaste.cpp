// Block copy and paste through the program's block clipboard.
#include <string>
#include <vector>

#include "editor/blkpastebuffer.h"
#include "mainform/mainedit.h"
#include "editor/proqvcontents_impl.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "qvtoolslib/namelist.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int32_t kBaseNameSize = 265;
constexpr int32_t kMarkedNameSize = 256;

// A name no block can bear (blocks are named from printable text), unique
// per clipboard entry.
std::string placeholderOf(size_t m) {
  std::string name = "\x01";
  name += std::to_string(m);
  return name;
}

// A block of the pasted name exists: the name's trailing number is dropped
// and the first free number is put in its place (PID3 becomes PID1, PID2...).
void makeNameUnique(DeviceDef* device, FncBlkDef* copy) {
  if (device->getBlockByName(copy->getName()).isEmpty()) return;
  char base[kBaseNameSize];
  copyString(base, copy->getName(), sizeof base);
  int32_t number = 0;
  const char* suffix = findNumberSuffix(&number, base);
  if (suffix != nullptr) base[suffix - base] = '\0';
  copy->setBlockName(device->uniqueBlockName(base));
}

}  // namespace

void ProqvContentsImpl::CopySelected() {
  std::vector<FncBlkDef*> defs;
  for (int32_t i : ListBlocks(kProqvLogic, ProqvBlockImpl::kSelected)) defs.push_back(blocks_[static_cast<size_t>(i)]->Def());
  if (mainFormEdit() != nullptr) mainFormEdit()->enablePasteBlocks();
  if (g_blkPasteBuffer.isSet()) g_blkPasteBuffer->Put(defs);
}

// Names and registers are changed on the pasted copies only: the clipboard
// keeps the blocks as they were copied, so every paste of one copy relinks
// the same way.
bool ProqvContentsImpl::Paste() {
  std::vector<CountedPtr<FncBlkDef>> held;
  if (g_blkPasteBuffer.isSet()) g_blkPasteBuffer->Get(held);
  std::vector<std::string> names;
  for (const auto& h : held) names.emplace_back(h->getName());
  DeselectAll();
  // Entry m is the copy of clipboard block m (empty if it could not be made).
  std::vector<CountedPtr<FncBlkDef>> pasted(held.size());
  bool any = false;
  for (size_t m = 0; m < held.size(); ++m) {
    CountedPtr<FncBlkDef> copy(copyBlockDef(held[m].get()));
    if (copy.isEmpty()) continue;
    makeNameUnique(device_, copy.get());
    if (device_->findBlockByRegister(copy->reg).isSet()) copy->reg = kUnsetRegister;
    CountedPtr<FncBlkDef> added = device_->getBlockAt(device_->addBlock(copy));
    if (added.isEmpty()) continue;
    pasted[m] = added;
    any = true;
    appendBlock(added);
    Select(GetBlockCount() - 1);  // pasted blocks lie where the copied ones were, ready to drag
  }
  relinkPasted(pasted, names);
  Rebuild();
  return any;
}

// Links between pasted blocks follow the copies; an f(x) block marks a name
// of an outside block of this device with "_" so that its expression no
// longer reads it; other links to outside blocks are cut. Links between
// pasted blocks pass through a placeholder first, so that a copy's new name
// that equals another clipboard name is not renamed a second time.
void ProqvContentsImpl::relinkPasted(const std::vector<CountedPtr<FncBlkDef>>& pasted,
                                     const std::vector<std::string>& names) {
  MutableNameListImpl clipboardNames;
  for (const auto& n : names) clipboardNames.Add(n.c_str());
  for (const auto& copy : pasted) {
    FncBlkDef* def = copy.get();
    if (def == nullptr) continue;
    std::vector<std::string> sources;
    for (const auto& link : def->getInputLinks()) sources.emplace_back(link->source != nullptr ? link->source : "");
    std::vector<size_t> inside;
    for (const std::string& k : sources) {
      const int32_t m = clipboardNames.IndexOf(k.c_str());
      if (m >= 0 && pasted[static_cast<size_t>(m)].isSet()) {
        // An expression may spell the name as the link does and as the block
        // does (f(x) renames are case-sensitive): both are followed.
        const std::string placeholder = placeholderOf(static_cast<size_t>(m));
        def->renameLink(k.c_str(), placeholder.c_str());
        const std::string& own = names[static_cast<size_t>(m)];
        if (own != k) def->renameLink(own.c_str(), placeholder.c_str());
        inside.push_back(static_cast<size_t>(m));
      } else if (def->blockType() == BT_FX) {
        if (device_->findBlock(k.c_str()) == -1) continue;
        char marked[kMarkedNameSize];
        copyString(marked, k.c_str(), sizeof marked);
        appendString(marked, "_", sizeof marked);
        def->renameLink(k.c_str(), marked);
      } else {
        def->renameLink(k.c_str(), "");
      }
    }
    for (size_t m : inside) def->renameLink(placeholderOf(m).c_str(), pasted[m]->getName());
  }
}
