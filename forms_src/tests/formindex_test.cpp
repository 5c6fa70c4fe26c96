// The wrapper index against a plain list searched in bind order, through
// adds, moves and removals that collide in the table and repeat ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "forms_src/formindex.h"

namespace {

struct Entry {
  int id;
  uint64_t seq;
  FrmItemType* item;
};

FrmItemType* firstOf(const std::vector<Entry>& list, int id) {
  const Entry* best = nullptr;
  for (const Entry& e : list) {
    if (e.id == id && (best == nullptr || e.seq < best->seq)) best = &e;
  }
  return best != nullptr ? best->item : nullptr;
}

}  // namespace

TEST(FormIndex, AnswersAsTheBindOrderSearch) {
  // Items are only compared, never used: distinct addresses of a buffer.
  static char storage[600];
  auto itemAt = [](int i) { return reinterpret_cast<FrmItemType*>(&storage[i]); };
  std::mt19937 rng(7);
  FormIndex index;
  std::vector<Entry> list;
  uint64_t seq = 0;
  int next = 0;
  for (int step = 0; step < 20000; ++step) {
    // Few distinct ids: section rows, hidden rows (0xFFFF) and repeats.
    int row = static_cast<int>(rng() % 12);
    int id = static_cast<int>((static_cast<uint32_t>(row == 11 ? 0xFFFF : row) << 16) | (rng() % 6));
    int op = static_cast<int>(rng() % 3);
    if (op == 0 && next < 600) {
      list.push_back({id, ++seq, itemAt(next++)});
      index.Add(list.back().item, id, list.back().seq);
    } else if (op == 1 && !list.empty()) {
      Entry& e = list[rng() % list.size()];
      index.Remove(e.item, e.id);
      e.id = id;
      index.Add(e.item, e.id, e.seq);
    } else if (!list.empty()) {
      size_t at = rng() % list.size();
      index.Remove(list[at].item, list[at].id);
      list.erase(list.begin() + static_cast<long>(at));
    }
    ASSERT_EQ(index.Count(), static_cast<int>(list.size()));
    for (int r : {0, 3, 10, 0xFFFF}) {
      for (int c = 0; c < 6; ++c) {
        int probe = static_cast<int>((static_cast<uint32_t>(r) << 16) | c);
        ASSERT_EQ(index.Find(probe), firstOf(list, probe)) << "step " << step << " id " << probe;
      }
    }
  }
  index.Remove(itemAt(599), 12345);  // not there: nothing changes
  EXPECT_EQ(index.Count(), static_cast<int>(list.size()));
}
