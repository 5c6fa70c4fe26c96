// SymTable: a list of distinct names in the order of their first addition,
// with lookup ignoring case (the machine's serial ports are listed with it).
// Names live in a chain of blocks, each twice the capacity of the one before,
// so a name once added never moves.
#pragma once

#include <cstdint>

#include "qvtoolslib/namelist.h"

class SymTable : public NameList {
 public:
  SymTable();
  ~SymTable() override;
  SymTable(const SymTable&) = delete;
  SymTable& operator=(const SymTable&) = delete;

  // The name's index: its present index when it is already held (ignoring
  // case), else the index of a new copy appended at the end; -1 when memory
  // is short. A null name counts as the empty text.
  int32_t Add(const char* name);
  // The index of the name (ignoring case), or -1.
  int32_t Find(const char* name) const;
  int32_t Count() const override;
  // The i-th name, or null when i is out of range.
  const char* Get(int32_t i) const override;

 private:
  struct Block {
    int32_t capacity = 0;
    int32_t count = 0;
    char** names = nullptr;
    Block* next = nullptr;
  };
  static Block* newBlock(int32_t capacity);

  Block* first_;
  Block* last_;
};
