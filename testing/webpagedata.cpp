/*
 * Parses a page's data file strictly, from the whole text down to single fields. readPageDataFile
 * cuts the text at CR LF and gives each line to pageDataLine, which calls the field readers in
 * order. They share one position, `at`, which each moves past what it has read, so the first
 * reader that fails ends the line and with it the file.
 */
#include "testing/webpagedata.h"

#include <cctype>

namespace {

// One quoted field from `at`; false when it is not one.
bool pageDataQuoted(const std::string& line, size_t& at, std::string& out) {
  // A doubled quote is looked for before a closing one: "a""b" reads as a"b. On success `at`
  // stands just past the closing quote.
  out.clear();
  if (at >= line.size() || line[at] != '"') return false;
  for (++at; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      if (at + 1 < line.size() && line[at + 1] == '"') {
        out += '"';
        ++at;
        continue;
      }
      ++at;
      return true;
    }
    if (c == '\\' && at + 1 < line.size() && (line[at + 1] == 'r' || line[at + 1] == 'n')) {
      out += line[++at] == 'r' ? '\r' : '\n';
      continue;
    }
    if (c == '\r' || c == '\n') return false;
    out += c;
  }
  return false;
}

// Takes at most 12 characters, the minus sign included, so the value cannot overflow. A longer
// number leaves digits behind, and the comma or line end expected next then fails. A lone "-" is
// refused.
bool pageDataNumber(const std::string& line, size_t& at, int64_t& out) {
  const size_t from = at;
  const bool negative = at < line.size() && line[at] == '-';
  if (negative) ++at;
  out = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0 && at - from < 12) {
    out = out * 10 + (line[at++] - '0');
  }
  if (negative) out = -out;
  return at > from + (negative ? 1 : 0);
}

bool pageDataComma(const std::string& line, size_t& at) {
  if (at >= line.size() || line[at] != ',') return false;
  ++at;
  return true;
}

bool pageDataLine(const std::string& line, PageDataLine& out) {
  size_t at = 0;
  if (!pageDataQuoted(line, at, out.controller) || !pageDataComma(line, at) ||
      !pageDataQuoted(line, at, out.comm) || !pageDataComma(line, at) || !pageDataNumber(line, at, out.address) ||
      !pageDataComma(line, at) || !pageDataQuoted(line, at, out.point)) {
    return false;
  }
  // A point item's line ends here and keeps the defaults, graph -1 and span 0.
  if (at == line.size()) return true;
  return pageDataComma(line, at) && pageDataNumber(line, at, out.graph) && pageDataComma(line, at) &&
         pageDataNumber(line, at, out.span) && at == line.size();
}

}  // namespace

bool readPageDataFile(const std::string& text, std::vector<PageDataLine>& lines) {
  lines.clear();
  size_t from = 0;
  for (;;) {
    const size_t end = text.find("\r\n", from);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(from, end - from);
    from = end + 2;
    // The empty line must be the very last: text after it fails the file. On failure `lines` keeps
    // those read so far.
    if (line.empty()) return from == text.size();
    PageDataLine l;
    if (!pageDataLine(line, l)) return false;
    lines.push_back(l);
  }
}
