// Access to the machine-wide settings (the key store of platform/keystore.h,
// laid out as the registry's roots, keys and values).
//
// Failures throw a pointer to a formatted text (const char*), which callers
// catch and answer by keeping their built-in defaults:
//   try { RegistryKey k; k.Open(2, "SOFTWARE\\Brackwen\\Quorvel\\LocalComm"); ... }
//   catch (const char*) { /* keep default */ }
#pragma once

#include <cstdint>

#include "platform/keystore.h"

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens `subKey` under root 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER or
  // 2 HKEY_LOCAL_MACHINE, for reading. A missing key is not created: the open
  // fails. Throws "Registry Error:(...) Opening key\n" on failure.
  void Open(int rootIndex, const char* subKey);

  // 1 with a new[] copy of the text value in `text` (the caller frees it);
  // 0 with `text` unchanged when the value is absent or not a text.
  // Throws when no key is open.
  int ReadString(const char* valueName, char*& text);

  const char* Path() const { return path_; }
  int RootIndex() const { return rootIndex_; }

 private:
  char path_[128] = {};
  int rootIndex_ = -1;
  bool open_ = false;
  platform::KeyValues values_;  // the open key's values, read at Open
};

// The root's name ("HKEY_LOCAL_MACHINE"), or null for an index outside 0..2.
const char* registryRootName(int rootIndex);
