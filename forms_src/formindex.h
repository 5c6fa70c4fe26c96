// A form's control wrappers by item id in constant time. A scroll section
// renumbers its cells on every scroll, so moving a wrapper to another id
// allocates nothing: an open-addressed table of (id, wrapper) slots with
// linear probing. Equal ids may repeat; the first bound answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FrmItemType;

class FormIndex {
 public:
  FrmItemType* Find(int id) const;
  // seq: the bind order; the lowest of equal ids answers.
  void Add(FrmItemType* w, int id, uint64_t seq);
  void Remove(FrmItemType* w, int id);
  void Clear();
  int Count() const { return count_; }

 private:
  struct Slot {
    int id = 0;
    uint64_t seq = 0;
    FrmItemType* item = nullptr;  // null: free
  };
  size_t home(int id) const;
  void grow();

  std::vector<Slot> slots_;
  int count_ = 0;
};
