/*
 * Opens a key by loading the key store and copying that key's values, from which later reads are
 * answered without going back to the store. A change made in the store after Open is therefore not
 * seen until the next Open. Failures leave as a thrown const char* that points into a per-thread
 * buffer, so a handler must use the text before the next registry error on its thread overwrites
 * it.
 */
#include "qvtoolslib/registry.h"

#include "qvtoolslib/textutil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kRootNames[3] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// The last error's text; per thread so that concurrent readers keep theirs.
thread_local char errorBuffer[312];

[[noreturn]] void throwRegistryError(const char* systemText, const char* what) {
  formatToBuffer(errorBuffer, sizeof(errorBuffer), "Registry Error:(%s) %s\n", systemText, what);
  throw static_cast<const char*>(errorBuffer);
}

[[noreturn]] void throwRegistryError(int code, const char* what) {
  ErrorText text(code);
  throwRegistryError(text.Text() != nullptr ? text.Text() : "Unknown error", what);
}

}  // namespace

const char* registryRootName(int rootIndex) {
  return (rootIndex >= 0 && rootIndex < 3) ? kRootNames[rootIndex] : nullptr;
}

void RegistryKey::Open(int rootIndex, const char* subKey) {
  copyString(path_, subKey, sizeof(path_));
  rootIndex_ = rootIndex;
  // Cleared ahead of the throws below, so a failed Open leaves the key closed and without the
  // values of an earlier one.
  open_ = false;
  values_.clear();
  const char* root = registryRootName(rootIndex);
  if (root == nullptr) throwRegistryError(EINVAL, "Opening key");

  platform::KeyStore store;
  std::string error;
  if (!platform::loadKeyStore(platform::keyStorePath(), &store, &error))
    throwRegistryError(error.c_str(), "Opening key");
  std::string key = std::string(root) + "\\" + (subKey != nullptr ? subKey : "");
  const platform::KeyValues* values = store.Find(key);
  if (values == nullptr) throwRegistryError(ENOENT, "Opening key");
  values_ = *values;
  open_ = true;
}

int RegistryKey::ReadString(const char* valueName, char*& text) {
  std::string name = valueName != nullptr ? valueName : "";
  if (!open_) {
    std::string what = "Getting value size for:" + name;
    throwRegistryError(EBADF, what.c_str());
  }
  auto it = values_.find(name);
  // A missing value and one that is not text both give 0 and leave text untouched.
  if (it == values_.end() || it->second.kind != platform::KeyValueKind::Text) return 0;
  const std::string& value = it->second.text;
  // The caller owns this copy and must release it with delete[].
  char* copy = new char[value.size() + 1];
  std::memcpy(copy, value.c_str(), value.size() + 1);
  text = copy;
  return 1;
}
