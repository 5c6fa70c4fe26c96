/*
 * Keeps a tree path as a fixed array of child indexes plus a depth. Child, Parent, NextSibling and
 * Tail change a copy and leave the path itself alone, while Push, Pop, Assign and Clear work in
 * place. Text writes into a buffer inside the object, so its pointer lasts no longer than the
 * object and the contents change with a later Text or Assign.
 */
#include "forms_src/treeloc.h"

#include <cstdio>
#include <cstring>

TreeLoc::TreeLoc() : depth_(0) {
  std::memset(levels_, 0, sizeof levels_);
  text_[0] = '\0';
}

TreeLoc::TreeLoc(const TreeLoc& other) : TreeLoc() { Assign(other); }

TreeLoc& TreeLoc::operator=(const TreeLoc& other) {
  Assign(other);
  return *this;
}

void TreeLoc::Assign(const TreeLoc& other) {
  if (this == &other) return;
  std::memcpy(levels_, other.levels_, sizeof levels_);
  depth_ = other.depth_;
  std::memcpy(text_, other.text_, sizeof text_);
}

int TreeLoc::At(int level) const { return level >= 0 && level < kMaxDepth ? levels_[level] : 0; }

TreeLoc TreeLoc::Child(int index) const {
  TreeLoc c(*this);
  c.Push(index);
  return c;
}

void TreeLoc::Push(int index) {
  if (depth_ >= kMaxDepth) return;
  levels_[depth_++] = index;
}

TreeLoc TreeLoc::Parent() const {
  TreeLoc p(*this);
  p.Pop();
  return p;
}

int TreeLoc::Pop() {
  // Only the depth shrinks. The old index stays in levels_, where Last, Text and == no longer
  // look.
  if (depth_ > 0) --depth_;
  return depth_;
}

TreeLoc TreeLoc::NextSibling() const {
  TreeLoc s(*this);
  if (s.depth_ > 0) ++s.levels_[s.depth_ - 1];
  return s;
}

TreeLoc TreeLoc::Tail(int n) const {
  TreeLoc t;
  if (n < 0) n = 0;
  for (int i = n; i < depth_; ++i) t.levels_[t.depth_++] = levels_[i];
  return t;
}

void TreeLoc::Clear() {
  depth_ = 0;
  levels_[0] = 0;
}

const char* TreeLoc::Text() {
  static const char kCut[] = "... ]";
  size_t used = 0;
  text_[used++] = '[';
  text_[used++] = ' ';
  for (int i = 0; i < depth_; ++i) {
    char num[16];
    int n = std::snprintf(num, sizeof num, "%d ", levels_[i]);
    // Keep room for the closing bracket, or for the cut mark when more follow.
    size_t need = static_cast<size_t>(n) + (i + 1 < depth_ ? sizeof kCut : 2);
    // With seven-digit indexes, used is 66 before the ninth, and 66 + 8 + 6 = 80 still fits.
    // Before the tenth it is 74, so the mark goes in and its terminator takes the last byte.
    if (used + need > sizeof text_) {
      std::memcpy(text_ + used, kCut, sizeof kCut);
      return text_;
    }
    std::memcpy(text_ + used, num, static_cast<size_t>(n));
    used += static_cast<size_t>(n);
  }
  text_[used++] = ']';
  text_[used] = '\0';
  return text_;
}

bool TreeLoc::operator==(const TreeLoc& other) const {
  if (depth_ != other.depth_) return false;
  for (int i = 0; i < depth_; ++i) {
    if (levels_[i] != other.levels_[i]) return false;
  }
  return true;
}
