// The path of a node in a tree view: the child index at each level from the
// root. A value: copies own their own record.
#pragma once

#include <cstdint>

class TreeLoc {
 public:
  static constexpr int kMaxDepth = 31;
  static constexpr int kTextSize = 80;

  TreeLoc();
  TreeLoc(const TreeLoc& other);
  TreeLoc& operator=(const TreeLoc& other);

  void Assign(const TreeLoc& other);
  int Depth() const { return depth_; }
  int At(int level) const;
  int Last() const { return depth_ > 0 ? levels_[depth_ - 1] : 0; }
  TreeLoc Child(int index) const;
  void Push(int index);
  TreeLoc Parent() const;
  int Pop();
  TreeLoc NextSibling() const;
  TreeLoc Tail(int n) const;
  void Clear();
  // "[ 0 2 1 ]"; a path too long for the text field is cut after its last
  // whole index and ends in "... ]".
  const char* Text();
  bool operator==(const TreeLoc& other) const;

 private:
  int32_t levels_[32];
  int32_t depth_;
  char text_[kTextSize];
};
