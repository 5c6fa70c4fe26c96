/*
 * Looks up values in a parsed JSON text by dotted paths such as a.[2].b. The constructor parses
 * once and owns the tree; a getter then walks from the root through find, checks the type of the
 * node it reaches and copies the value out. A step that fails leaves its cause in reason_, which
 * fail wraps into errorText_. These buffers are reused, so one interpreter must not serve two
 * threads at once.
 */
#include "qvtoolslib/jsoninterp.h"

#include <cJSON.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"

namespace {

constexpr int kTextSize = 1024;

// Splits at dots: runs of dots give no empty tokens, blanks around a token
// are trimmed and a dot inside double quotes does not split (the quotes are
// dropped).
std::vector<std::string> splitPath(const char* path) {
  sTokens tokens(path, ".", true);
  std::vector<std::string> out;
  for (int32_t i = 0; i < tokens.Count(); ++i) out.emplace_back(tokens.Item(i));
  return out;
}

// "[12]" is 12, "[x]" 0; -1 when the token is a member name.
long indexOfToken(const std::string& token) {
  // Brackets with nothing between them count as a member name. Otherwise digits are read up to the
  // first other character: "[12]" goes 1, then 1 * 10 + 2 = 12, and "[1x]" gives 1.
  if (token.size() < 3 || token.front() != '[' || token.back() != ']') return -1;
  long value = 0;
  for (size_t i = 1; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return value;
}

class JsonInterpreterImpl : public JsonInterpreter {
 public:
  explicit JsonInterpreterImpl(const char* text) : root_(text != nullptr ? cJSON_Parse(text) : nullptr) {
    valid_ = root_ != nullptr;
  }
  ~JsonInterpreterImpl() override { cJSON_Delete(root_); }
  JsonInterpreterImpl(const JsonInterpreterImpl&) = delete;
  JsonInterpreterImpl& operator=(const JsonInterpreterImpl&) = delete;

  bool GetString(const char* path, char* buffer, int bufferSize, const char** errText) override {
    const cJSON* node = find(path);
    if (node != nullptr && !cJSON_IsString(node)) node = reason(path_, " is not string type");
    if (node != nullptr) {
      const size_t need = std::strlen(node->valuestring) + 1;
      // The size includes the NUL, so "abc" needs 4. bufferSize < 1 is tested before the cast,
      // which would turn a negative size into a huge one.
      if (buffer == nullptr || bufferSize < 1 || need > static_cast<size_t>(bufferSize)) {
        formatToBuffer(reason_, sizeof reason_, "buffer too small, requires %d bytes",
                      need > INT_MAX ? INT_MAX : static_cast<int>(need));
        node = nullptr;
      } else {
        std::memcpy(buffer, node->valuestring, need);
        return true;
      }
    }
    return fail("GetString", errText);
  }

  bool GetInteger(const char* path, int32_t* value, const char** errText) override {
    const cJSON* node = number(path);
    if (node == nullptr) return fail("GetInteger", errText);
    // cJSON has already cut the fraction and clamped to the int range, so 2.9 gives 2. With a null
    // value the call only tests that a number is there.
    if (value != nullptr) *value = node->valueint;
    return true;
  }

  bool GetNumber(const char* path, float* value, const char** errText) override {
    const cJSON* node = number(path);
    if (node == nullptr) return fail("GetInteger", errText);
    if (value != nullptr) *value = narrow(node->valuedouble);
    return true;
  }

 private:
  // Converting a double beyond the float range is undefined in C++, so 1e39 is turned into
  // infinity first.
  static float narrow(double d) {
    if (std::isnan(d)) return NAN;
    if (d > FLT_MAX) return HUGE_VALF;
    if (d < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(d);
  }

  const cJSON* number(const char* path) {
    const cJSON* node = find(path);
    if (node != nullptr && !cJSON_IsNumber(node)) node = reason(path_, " is not number type");
    return node;
  }

  // Walks the path; null with reason_ set when it cannot be followed.
  const cJSON* find(const char* path) {
    path_[0] = 0;
    if (!valid_) return reason("Parse error:: not valid json", "");
    std::vector<std::string> tokens = splitPath(path);
    if (tokens.empty()) return reason("No JSON parameter name specified", "");
    const cJSON* node = root_;
    for (size_t i = 0; i < tokens.size(); ++i) {
      // Appended before the checks so that the message names the step that failed: if a.b is a
      // number, a.b.c gives "a.b.c is not an object".
      appendToPath(tokens[i], i == 0);
      if (!cJSON_IsObject(node) && !cJSON_IsArray(node)) return reason(path_, " is not an object");
      long index = indexOfToken(tokens[i]);
      // cJSON counts through the children for an index, so "[0]" also picks the first member of an
      // object; names match without regard to case.
      node = index >= 0 ? cJSON_GetArrayItem(node, static_cast<int>(index))
                        : cJSON_GetObjectItem(node, tokens[i].c_str());
      if (node == nullptr) return reason(path_, " not found");
    }
    return node;
  }

  void appendToPath(const std::string& token, bool first) {
    size_t used = std::strlen(path_);
    formatToBuffer(path_ + used, static_cast<int>(sizeof path_ - used), "%s%s", first ? "" : ".", token.c_str());
  }

  const cJSON* reason(const char* head, const char* tail) {
    formatToBuffer(reason_, sizeof reason_, "%s%s", head, tail);
    return nullptr;
  }

  bool fail(const char* getter, const char** errText) {
    formatToBuffer(errorText_, sizeof errorText_, " %s Error: %s ", getter, reason_);
    // Points into this object, so the text is good only until the next failing call or the
    // object's destruction.
    if (errText != nullptr) *errText = errorText_;
    return false;
  }

  char errorText_[kTextSize] = {};
  cJSON* root_;
  bool valid_ = false;
  char path_[kTextSize] = {};
  char reason_[kTextSize] = {};
};

}  // namespace

// Bad or null text still gives an object; the parse error shows at the first getter call.
JsonInterpreter* newJsonInterpreter(const char* text) { return new (std::nothrow) JsonInterpreterImpl(text); }
