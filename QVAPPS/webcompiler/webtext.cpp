// Escaping for the web files and the numbers they carry.
#include "QVAPPS/webcompiler/webtext.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "QVAPPS/webcompiler/webitemkinds.h"
#include "platform/codepage.h"

namespace {

// Turns 8-bit project texts and numbers into the forms the web files need. The text functions walk
// their input once, replace what would break the surrounding syntax and pass bytes from 0x80 up
// through platform::ansiToUnicode, so their output is plain ASCII. The number functions first
// bring values that are not finite, or too large for an integer, to something that can be written.
// The last functions read a page's scale and ask an item's kind for its point or graph.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Writes at most three bytes, which covers code points up to 0xFFFF: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string charRef(unsigned char c) {
  return "&#" + std::to_string(static_cast<unsigned>(platform::ansiToUnicode(c))) + ";";
}

}  // namespace

namespace webtext {

// One pass over the input, so the "&" of an added reference is not escaped again. Tabs and line
// breaks become spaces too.
std::string markup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&#39;"; break;
      case '"': out += "&#34;"; break;
      default:
        // XML has no place for control characters; a parser would refuse the file.
        if (isControl(c)) out += ' ';
        else if (c >= 0x80) out += charRef(c);
        else out += ch;
    }
  }
  return out;
}

std::string cdata(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // "a]]>b" becomes "a]]]]><![CDATA[>b": the first section ends after "a]]" and the next begins
    // with ">". The extra step of 2 skips the rest of the matched mark.
    if (text.substr(i, 3) == "]]>") {
      out += "]]]]><![CDATA[>";
      i += 2;
    } else if (isControl(c)) {
      out += ' ';
    } else if (c >= 0x80) {
      // References are not decoded inside CDATA, so the section is closed around each one. The
      // caller must supply the outer opening and closing marks.
      out += "]]>" + charRef(c) + "<![CDATA[";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string jsString(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      const unsigned u = c >= 0x80 ? platform::ansiToUnicode(c) : c;
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string urlPart(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string utf8;
  // Converted to UTF-8 first, so U+00FC leaves as %C3%BC.
  for (char ch : text) appendUtf8(utf8, platform::ansiToUnicode(static_cast<unsigned char>(ch)));
  std::string out;
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

bool isFileName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (char ch : name) {
    if (ch == '/' || ch == '\\' || isControl(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

std::string fixed6(double v) {
  if (!std::isfinite(v)) v = 0.0;
  // The largest double needs 309 digits, a sign, a point and 6 decimals, 317 characters, so the
  // conversion cannot run out of room.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

std::string number(float v) {
  if (!std::isfinite(v)) v = 0.0f;
  char buf[64];
  // Very large or small values may come out with an exponent, such as 1e+20.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

int32_t toInt(double v) {
  if (std::isnan(v)) return 0;
  // The limits are tested before the cast, because converting a double outside the range is
  // undefined. Within it the fraction is dropped: 307.5 gives 307, -2.9 gives -2.
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace webtext

double webPageScale(const vPageDef& page) {
  const double s = page.Scale();
  // Every position and the drawing's size are divided or multiplied by it.
  return std::isfinite(s) && s > 0.0 ? s : 1.0;
}

// -50000 gives -0.25.
float webUnits(int32_t v) { return static_cast<float>(v) / 200000.0f; }

// Null means either an unknown kind or one whose point function finds none.
const vPointInfo* webPointOf(const vPageItemDef& item) {
  const WebItemKind* kind = webItemKind(item.kind);
  return kind != nullptr ? kind->point(item) : nullptr;
}

const vHistGraphItemDef* webGraphOf(const vPageItemDef& item) {
  const WebItemKind* kind = webItemKind(item.kind);
  return kind != nullptr ? kind->graph(item) : nullptr;
}
