/*
 * Probes a table whose size is a power of two and which Add keeps at most half full, so a walk
 * from an id's home slot always meets a free slot and ends. Find, Add and Remove share that walk,
 * so no gap may remain between an entry and its home.
 */
#include "forms_src/formindex.h"

size_t FormIndex::home(int id) const {
  // Fibonacci hashing spreads row-and-column ids over the table.
  uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(id)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
}

FrmItemType* FormIndex::Find(int id) const {
  if (slots_.empty()) return nullptr;
  const Slot* first = nullptr;
  size_t mask = slots_.size() - 1;
  // The walk goes on past a match because a wrapper re-added under a new id keeps its old seq and
  // may sit behind a later one.
  for (size_t i = home(id); slots_[i].item != nullptr; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.id == id && (first == nullptr || s.seq < first->seq)) first = &s;
  }
  return first != nullptr ? first->item : nullptr;
}

void FormIndex::Add(FrmItemType* w, int id, uint64_t seq) {
  if (static_cast<size_t>(count_ + 1) * 2 > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  size_t i = home(id);
  while (slots_[i].item != nullptr) i = (i + 1) & mask;
  slots_[i] = {id, seq, w};
  ++count_;
}

void FormIndex::Remove(FrmItemType* w, int id) {
  if (slots_.empty()) return;
  size_t mask = slots_.size() - 1;
  size_t i = home(id);
  while (slots_[i].item != nullptr && slots_[i].item != w) i = (i + 1) & mask;
  if (slots_[i].item == nullptr) return;
  // Backward-shift deletion keeps every probe run unbroken.
  for (size_t j = (i + 1) & mask; slots_[j].item != nullptr; j = (j + 1) & mask) {
    size_t k = home(slots_[j].id);
    // With the gap at 3 and an entry at 5, home 2 moves back but home 4 stays; the second form
    // covers a run that wraps round the end.
    bool movable = i <= j ? (k <= i || k > j) : (k <= i && k > j);
    if (!movable) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot{};
  --count_;
}

void FormIndex::Clear() {
  slots_.clear();
  count_ = 0;
}

void FormIndex::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  count_ = 0;
  for (const Slot& s : old) {
    if (s.item != nullptr) Add(s.item, s.id, s.seq);
  }
}
