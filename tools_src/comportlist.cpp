#include <cstdio>
#include <new>

#include "platform/serialline.h"
#include "qvtoolslib/commport.h"
#include "qvtoolslib/symtable.h"

SymTable* newComPortList() {
  SymTable* list = new (std::nothrow) SymTable();
  if (list == nullptr) return nullptr;
  char name[16];
  for (int i = 1; i <= 6; ++i) {
    std::snprintf(name, sizeof name, "COM%d", i);
    list->Add(name);
  }
  char adapters[32][64];
  int n = platform::listSerialAdapters(adapters, 32);
  for (int i = 0; i < n; ++i) list->Add(adapters[i]);
  return list;
}
