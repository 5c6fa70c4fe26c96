// The connections of the canvas, derived from the blocks' input links.
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/proqvcontents_impl.h"
#include "model/fncblkdef.h"

namespace {

// Block names compare without regard to case, by ASCII folding of the
// 8-bit names.
std::string foldedName(const char* name) {
  std::string s(name != nullptr ? name : "");
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return s;
}

}  // namespace

// Connections come ordered by target block in drawing order, then by link
// order; the stubs of blocks that feed nothing come last.
void ProqvContentsImpl::Rebuild() {
  connections_.clear();
  std::unordered_map<std::string, size_t> firstByName;
  for (size_t i = 0; i < blocks_.size(); ++i) firstByName.emplace(foldedName(blocks_[i]->GetName()), i);
  std::vector<bool> feeds(blocks_.size(), false);
  for (const auto& target : blocks_) {
    for (const auto& link : target->Def()->getInputLinks()) {
      auto found = firstByName.find(foldedName(link->source));
      if (found == firstByName.end()) continue;  // a link to no block is drawn nowhere
      feeds[found->second] = true;
      Connection c;
      c.source = {blocks_[found->second].get(), kSideRight, 0.5};
      c.target = {target.get(), link->side, link->position};
      connections_.push_back(c);
    }
  }
  for (size_t k = 0; k < blocks_.size(); ++k) {
    if (feeds[k] || (blockFlagsOf(blocks_[k]->Def()) & BF_PHYSICAL_OUTPUT) != 0) continue;
    Connection stub;
    stub.source = {blocks_[k].get(), kSideRight, 0.5};
    stub.target = {nullptr, kSideRight, 0.0};
    connections_.push_back(stub);
  }
  loadMonitors();
}
