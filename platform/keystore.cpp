/*
 * Keeps named settings, grouped by key path, in memory and moves them to and from a text file.
 * Loading reads the whole file and then hands it to Parse; saving turns the map back into text
 * with Serialize and replaces the file. Key paths go through normalKey on the way in and on
 * lookup, so differently written paths meet in one entry. The setters refuse what Parse would read
 * back differently, and their changes reach the disk only through saveKeyStore.
 */
#include "platform/keystore.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/atomicfile.h"
#include "platform/datadir.h"

namespace platform {
namespace {

// A file of exactly this size is already refused.
constexpr size_t kMaxStoreBytes = 4 * 1024 * 1024;

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Key paths: '/' counts as '\', no separators or blanks at either end.
std::string normalKey(const std::string& key) {
  std::string k = key;
  for (char& c : k)
    if (c == '/') c = '\\';
  const char* strip = " \t\r\n\f\v\\";
  size_t b = k.find_first_not_of(strip);
  if (b == std::string::npos) return std::string();
  size_t e = k.find_last_not_of(strip);
  return k.substr(b, e - b + 1);
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool parseNumber(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  // strtoull reports overflow through errno but does not clear it on success, so an older error
  // would look like a failure here.
  errno = 0;
  char* end = nullptr;
  // Base 0 accepts decimal, 0x hex and octal with a leading 0, so "010" gives 8.
  unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  // The minus sign needs its own test because strtoull wraps negative input into the unsigned
  // range, where it could pass the limit check.
  if (errno != 0 || end == s.c_str() || *end != '\0' || v > 0xFFFFFFFFULL || s[0] == '-') return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

KeyValue parseValue(const std::string& raw) {
  KeyValue v;
  if (raw.compare(0, 3, "sz:") == 0) {
    v.kind = KeyValueKind::Text;
    v.text = raw.substr(3);
  } else if (raw.compare(0, 6, "dword:") == 0 && parseNumber(trimmed(raw.substr(6)), &v.number)) {
    v.kind = KeyValueKind::Number;
  } else {
    // A malformed number such as "dword:zz" lands here too and keeps its raw text, so saving
    // writes it back as it was.
    v.text = raw;
  }
  return v;
}

}  // namespace

// Names that differ only in case are equal to the map, which keeps the spelling first inserted. On
// a common prefix the shorter name sorts first.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

std::string keyStorePath() {
  const char* v = std::getenv("QV_KEYSTORE");
  // An empty variable counts as unset.
  if (v != nullptr && *v != '\0') return v;
  return suiteDataFolder() + "keystore.ini";
}

// Adds to what the store already holds; a repeated name takes the last value read. The current
// pointer stays valid while keys are added because std::map does not move its elements.
void KeyStore::Parse(const std::string& text) {
  KeyValues* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    // A line ends at LF, CRLF or a lone CR (files edited on any system).
    size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + (text.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
    std::string t = trimmed(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      // Cleared first, so that lines under a malformed header are dropped instead of landing in
      // the previous key.
      current = nullptr;
      if (t.back() != ']') continue;
      std::string key = normalKey(t.substr(1, t.size() - 2));
      if (!key.empty()) current = &keys_[key];
      continue;
    }
    // The first '=' splits the line, so "a=b=c" gives the name "a" and the value "b=c".
    size_t eq = line.find('=');
    if (current == nullptr || eq == std::string::npos) continue;
    std::string name = trimmed(line.substr(0, eq));
    if (name.empty()) continue;
    std::string raw = line.substr(eq + 1);
    // Only leading blanks go; trailing ones belong to the value.
    size_t b = raw.find_first_not_of(" \t");
    (*current)[name] = parseValue(b == std::string::npos ? std::string() : raw.substr(b));
  }
}

// Keys and names come out in map order, and comment lines from a loaded file are not written back.
std::string KeyStore::Serialize() const {
  std::string out;
  for (const auto& [key, values] : keys_) {
    out += "[" + key + "]\n";
    for (const auto& [name, v] : values) {
      out += name + "=";
      if (v.kind == KeyValueKind::Text) out += "sz:" + v.text;
      else if (v.kind == KeyValueKind::Number) out += "dword:" + std::to_string(v.number);
      else out += v.text;
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

bool KeyStore::HasKey(const std::string& key) const { return Find(key) != nullptr; }

const KeyValues* KeyStore::Find(const std::string& key) const {
  auto it = keys_.find(normalKey(key));
  return it == keys_.end() ? nullptr : &it->second;
}

bool KeyStore::AddKey(const std::string& key) {
  std::string k = normalKey(key);
  if (k.empty() || hasLineBreak(k) || k.find_first_of("[]") != std::string::npos) return false;
  // Creates an empty entry if there is none and leaves existing values alone.
  keys_[k];
  return true;
}

bool KeyStore::SetText(const std::string& key, const std::string& name, const std::string& text) {
  std::string n = trimmed(name);
  // AddKey comes last in the chain, so a bad name or text does not leave a new empty key behind.
  if (n.empty() || n != name || hasLineBreak(n) || n.find('=') != std::string::npos || n[0] == '[' ||
      n[0] == ';' || n[0] == '#' || hasLineBreak(text) || !AddKey(key))
    return false;
  KeyValue v;
  v.kind = KeyValueKind::Text;
  v.text = text;
  keys_[normalKey(key)][n] = v;
  return true;
}

bool KeyStore::SetNumber(const std::string& key, const std::string& name, uint32_t number) {
  // Borrows the name and key checks of SetText, then turns the stored empty text into a number.
  if (!SetText(key, name, std::string())) return false;
  KeyValue& v = keys_[normalKey(key)][name];
  v.kind = KeyValueKind::Number;
  v.number = number;
  return true;
}

bool loadKeyStore(const std::string& path, KeyStore* store, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    // The store is left as it was, not cleared.
    if (errno == ENOENT) return true;
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() < kMaxStoreBytes) text.append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad || text.size() >= kMaxStoreBytes) {
    if (error) *error = path + (bad ? ": read error" : ": file too large");
    return false;
  }
  // Reached only after the whole file was read, so a failed load leaves the store unchanged.
  store->Parse(text);
  return true;
}

bool saveKeyStore(const std::string& path, const KeyStore& store, std::string* error) {
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) makeFolders(path.substr(0, slash + 1));
  std::string text = store.Serialize();
  return replaceFile(path, text.data(), text.size(), error, true);
}

}  // namespace platform
