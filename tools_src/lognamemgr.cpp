/*
 * Keeps named text values in a map that ignores case, fills it from NAME=VALUE text or #define
 * lines and writes it back. Loading adds to what is there, and a later value replaces an earlier
 * one. The typed getters go through present, which treats a blank value as missing; they then
 * return false and leave the output alone. Lookup goes through find and gives the raw text.
 */
#include "qvtoolslib/lognamemgr.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/atomicfile.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"

namespace {

// Stands for a line feed inside a value, so that an entry stays on one line in the file. The cast
// to char lets it compare equal where char is signed.
constexpr char kLineFeedMark = static_cast<char>(0xBB);

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

// The caller must free the copy with delete[].
char* newCopy(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

class LogNameMgrImpl : public LogNameMgr {
 public:
  void SetFloat(const char* name, float value) override {
    char buf[64];
    // "%f" keeps six decimals; even the largest float needs only 48 bytes with sign and NUL.
    formatToBuffer(buf, sizeof(buf), "%f", static_cast<double>(value));
    SetString(name, buf);
  }
  void SetInt(const char* name, int32_t value) override { SetString(name, std::to_string(value).c_str()); }
  void SetString(const char* name, const char* text) override {
    if (name != nullptr) entries_[name] = text != nullptr ? text : "";
  }

  bool LoadFile(const char* path) override {
    FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (f == nullptr) return false;
    char line[1024];
    while (std::fgets(line, sizeof(line), f) != nullptr) addLine(line);
    std::fclose(f);
    return true;
  }

  void LoadText(const char* text) override {
    if (text == nullptr) return;
    const char* p = text;
    while (const char* lf = std::strchr(p, '\n')) {
      size_t n = static_cast<size_t>(lf - p);
      char line[1024];
      // The size passed includes the NUL: 5 characters give 6. A longer line is cut to 1023
      // characters, the room in line.
      copyString(line, p, static_cast<int>((n > 1023 ? 1023 : n) + 1));
      addLine(line);
      p = lf + 1;
    }
  }

  bool LoadDefines(const char* path) override {
    FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (f == nullptr) return false;
    char line[1024];
    while (std::fgets(line, sizeof(line), f) != nullptr) {
      sTokens fields(line, " ", true);
      // All three fields are needed, so a #define without a value is skipped; fields after the
      // third are ignored.
      if (fields.Count() >= 3 && std::strcmp(fields.Item(0), "#define") == 0) entries_[fields.Item(1)] = fields.Item(2);
    }
    std::fclose(f);
    return true;
  }

  bool Save(const char* path) override;

  // Never null. The pointer leads into the map entry and is good only until that entry changes or
  // the manager is destroyed.
  const char* Lookup(const char* name) override {
    const std::string* v = find(name);
    return v != nullptr ? v->c_str() : "";
  }

  bool GetInt(const char* name, int32_t& value) override {
    const std::string* v = present(name);
    // atoi stops at the first character that does not fit: "12ab" gives 12 and "ab" 0, both with a
    // true return.
    if (v != nullptr) value = std::atoi(v->c_str());
    return v != nullptr;
  }
  bool GetFloat(const char* name, float& value) override {
    const std::string* v = present(name);
    if (v != nullptr) value = static_cast<float>(std::atof(v->c_str()));
    return v != nullptr;
  }
  bool GetBool(const char* name, bool& value) override {
    const std::string* v = present(name);
    // Other non-blank words, "1" and "yes" among them, set false and still return true.
    if (v != nullptr) value = strcasecmp(v->c_str(), "true") == 0 || strcasecmp(v->c_str(), "on") == 0;
    return v != nullptr;
  }
  bool GetNewString(const char* name, char*& text) override {
    const std::string* v = present(name);
    if (v != nullptr) text = newCopy(*v);
    return v != nullptr;
  }
  bool GetString(const char* name, char* buffer, int32_t size) override {
    const std::string* v = present(name);
    // Without a usable buffer the call only tells whether a value is present.
    if (v == nullptr || buffer == nullptr || size <= 0) return v != nullptr;
    copyString(buffer, v->c_str(), size);
    return true;
  }
  bool GetStringArray(const char* name, char** texts, int32_t count) override {
    const std::string* v = present(name);
    if (v == nullptr) return false;
    csvTokens fields(v->c_str(), true);
    // Two fields with count 4 fill texts[0] and texts[1] and leave the rest untouched. Each filled
    // entry needs delete[].
    for (int32_t i = 0; i < count && i < fields.Count(); ++i) texts[i] = newCopy(fields.Item(i));
    return true;
  }

 private:
  // One NAME=VALUE line (changed in place).
  void addLine(char* line) {
    trimText(line);
    if (*line == '\0' || *line == '!') return;
    // Only the first '=' splits, so "a = b=c" gives a the value "b=c".
    char* eq = std::strchr(line, '=');
    if (eq == nullptr) return;
    *eq = '\0';
    char* name = trimText(line);
    if (*name == '\0') return;
    char* value = trimText(eq + 1);
    // Done after trimming, so that line feeds at the ends of a value survive.
    for (char* c = value; *c != '\0'; ++c)
      if (*c == kLineFeedMark) *c = '\n';
    entries_[name] = value;
  }

  const std::string* find(const char* name) const {
    // Building the std::string key from a null pointer would be undefined.
    if (name == nullptr) return nullptr;
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
  }
  // The value when present and not blank.
  const std::string* present(const char* name) const {
    const std::string* v = find(name);
    return (v != nullptr && !isBlankText(v->c_str())) ? v : nullptr;
  }

  std::map<std::string, std::string, NoCaseLess> entries_;
};

// Writes the entries in name order, ignoring case. The text is built in full before the file is
// replaced.
bool LogNameMgrImpl::Save(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  std::string text;
  for (const auto& [name, value] : entries_) {
    std::string v = value;
    for (char& c : v)
      if (c == '\n') c = kLineFeedMark;
    text += name + "=" + v + "\n";
  }
  return platform::replaceFile(path, text.data(), text.size(), nullptr, true);
}

}  // namespace

LogNameMgr* newLogNameMgr(const char* text) {
  auto* m = new (std::nothrow) LogNameMgrImpl();
  if (m != nullptr) m->LoadText(text);
  return m;
}
