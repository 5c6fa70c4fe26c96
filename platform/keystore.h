// Machine-wide settings: a small file-backed key store that stands in for the
// registry. The file is $QV_KEYSTORE, else <XDG data home>/quorvel/keystore.ini.
//
// File format (text, one item per line; blank lines and lines starting with
// ';' or '#' are ignored):
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Brackwen\Quorvel\LocalComm]
//   TimeOut=sz:2000
//   Retries=dword:3
// Key paths and value names compare ignoring case. A value is a text ("sz:")
// or an unsigned 32-bit number ("dword:"); any other prefix is a value of
// another kind. Lines that do not parse are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform {

// Path of the key store file.
std::string keyStorePath();

enum class KeyValueKind { Text, Number, Other };

struct KeyValue {
  KeyValueKind kind = KeyValueKind::Other;
  std::string text;     // the text of a Text value, the raw text of Other
  uint32_t number = 0;  // the value of a Number
};

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

using KeyValues = std::map<std::string, KeyValue, NoCaseLess>;

// The whole store in memory: key path -> its values.
class KeyStore {
 public:
  // Parses a store text; never fails (bad lines are skipped).
  void Parse(const std::string& text);
  std::string Serialize() const;

  bool HasKey(const std::string& key) const;
  // The key's values, or null when the key is absent.
  const KeyValues* Find(const std::string& key) const;

  // Changes in memory; false (with nothing changed) for names or texts that
  // the file format cannot hold (line breaks, '=' in a name, ']' in a key).
  bool AddKey(const std::string& key);
  bool SetText(const std::string& key, const std::string& name, const std::string& text);
  bool SetNumber(const std::string& key, const std::string& name, uint32_t number);

 private:
  std::map<std::string, KeyValues, NoCaseLess> keys_;
};

// Reads the store file; a missing file is an empty store (true). False with
// `error` when the file exists but cannot be read.
bool loadKeyStore(const std::string& path, KeyStore* store, std::string* error);
// Writes the store through a temporary file renamed over the old one.
bool saveKeyStore(const std::string& path, const KeyStore& store, std::string* error);

}  // namespace platform
