#include "qvtoolslib/lognamemgr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/atomicfile.h"
#include "tools_src/settingtext.h"

namespace {

constexpr char kLineFeedMark = static_cast<char>(0xBB);

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

char* newCopy(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

class LogNameMgrImpl : public LogNameMgr {
 public:
  void SetFloat(const char* name, float value) override {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%f", static_cast<double>(value));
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
      addLine(std::string(p, n > 1023 ? 1023 : n));
      p = lf + 1;
    }
  }

  bool LoadDefines(const char* path) override {
    FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (f == nullptr) return false;
    char line[1024];
    while (std::fgets(line, sizeof(line), f) != nullptr) {
      std::vector<std::string> fields = splitFields(line, " ", true);
      if (fields.size() >= 3 && fields[0] == "#define") entries_[fields[1]] = fields[2];
    }
    std::fclose(f);
    return true;
  }

  bool Save(const char* path) override;

  const char* Lookup(const char* name) override {
    const std::string* v = find(name);
    return v != nullptr ? v->c_str() : "";
  }

  bool GetInt(const char* name, int32_t& value) override {
    const std::string* v = present(name);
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
    if (v == nullptr || buffer == nullptr || size <= 0) return v != nullptr;
    size_t n = v->size() < static_cast<size_t>(size - 1) ? v->size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, v->data(), n);
    buffer[n] = '\0';
    return true;
  }
  bool GetStringArray(const char* name, char** texts, int32_t count) override {
    const std::string* v = present(name);
    if (v == nullptr) return false;
    std::vector<std::string> fields = splitCsvFields(v->c_str(), true);
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < fields.size(); ++i) texts[i] = newCopy(fields[i]);
    return true;
  }

 private:
  void addLine(std::string line) {
    line = trimSettingText(line);
    if (line.empty() || line[0] == '!') return;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    std::string name = trimSettingText(line.substr(0, eq));
    if (name.empty()) return;
    std::string value = trimSettingText(line.substr(eq + 1));
    for (char& c : value)
      if (c == kLineFeedMark) c = '\n';
    entries_[name] = value;
  }

  const std::string* find(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
  }
  // The value when present and not blank.
  const std::string* present(const char* name) const {
    const std::string* v = find(name);
    return (v != nullptr && !isBlankSettingText(*v)) ? v : nullptr;
  }

  std::map<std::string, std::string, NoCaseLess> entries_;
};

bool LogNameMgrImpl::Save(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  std::string text;
  for (const auto& [name, value] : entries_) {
    std::string v = value;
    for (char& c : v)
      if (c == '\n') c = kLineFeedMark;
    text += name + "=" + v + "\n";
  }
  return platform::replaceFile(path, text.data(), text.size(), nullptr);
}

}  // namespace

LogNameMgr* newLogNameMgr(const char* text) {
  auto* m = new (std::nothrow) LogNameMgrImpl();
  if (m != nullptr) m->LoadText(text);
  return m;
}
