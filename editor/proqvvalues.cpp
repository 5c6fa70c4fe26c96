// The live values and automatic/manual states of the canvas: written by the
// pane's reader thread and by the canvas, read by the canvas. Every access
// takes the lock for the table work only; it is never held while the owner
// writes to the controller.
#include <algorithm>

#include "editor/contentsmgrparent.h"
#include "editor/proqvcontents_impl.h"
#include "model/defcord.h"
#include "model/fncblkdef.h"

namespace {

bool inTable(int32_t index) { return index >= 0 && index < kLiveTableSize; }

}  // namespace

void ProqvContentsImpl::SetValues(int32_t count, const float* values, std::vector<int32_t> keys) {
  SyncLockGuard guard(lock_.get());
  keys_ = std::move(keys);
  const int32_t n = values != nullptr ? std::min(count, kLiveTableSize) : 0;
  for (int32_t i = 0; i < n; ++i) values_[i] = values[i];
  keyCount_ = static_cast<int32_t>(keys_.size());
}

void ProqvContentsImpl::SetAutoManualStates(int32_t count, const uint8_t* states) {
  SyncLockGuard guard(lock_.get());
  const int32_t n = states != nullptr ? std::min(count, kLiveTableSize) : 0;
  for (int32_t i = 0; i < n; ++i) states_[i] = states[i];
}

float ProqvContentsImpl::GetValue(int32_t index) {
  SyncLockGuard guard(lock_.get());
  const int32_t n = std::min(keyCount_, kLiveTableSize);
  for (int32_t i = 0; i < n; ++i) {
    if (keys_[static_cast<size_t>(i)] == index) return values_[i];
  }
  return kMissingValue;
}

uint8_t ProqvContentsImpl::GetAutoManual(int32_t index) {
  if (!inTable(index)) return 0;
  SyncLockGuard guard(lock_.get());
  return states_[index];
}

std::vector<FncBlkDef*> ProqvContentsImpl::defsAtDeviceIndex(int32_t index) {
  std::vector<FncBlkDef*> out;
  for (const auto& b : blocks_) {
    if (b->BlockIndex() == index) out.push_back(b->Def());
  }
  return out;
}

void ProqvContentsImpl::SetValue(int32_t index, float value) {
  for (FncBlkDef* def : defsAtDeviceIndex(index)) {
    DefCord cord;
    def->getCord(cord);
    if (parent_ != nullptr) parent_->SetValue(cord, value);
  }
  SyncLockGuard guard(lock_.get());
  const int32_t n = std::min(keyCount_, kLiveTableSize);
  for (int32_t i = 0; i < n; ++i) {
    if (keys_[static_cast<size_t>(i)] == index) values_[i] = value;
  }
}

void ProqvContentsImpl::SetAutoManual(int32_t index, uint8_t state) {
  for (FncBlkDef* def : defsAtDeviceIndex(index)) {
    DefCord cord;
    def->getCord(cord);
    if (parent_ != nullptr) parent_->SetAutoManual(cord, state);
  }
  if (!inTable(index)) return;  // the controller still gets the write
  SyncLockGuard guard(lock_.get());
  states_[index] = state;
}
