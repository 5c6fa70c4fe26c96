// A page's data file for the server: which point each value slot and each
// history-graph point stands for, one CR LF line each, then an empty line.
// A name's quotes are doubled and its line ends escaped, so that each point
// stays one line of four (or six) fields whatever its names hold.
#include <cstdlib>

#include "QVAPPS/webcompiler/webpagecompiler_impl.h"
#include "QVAPPS/webcompiler/webtext.h"

namespace {

// A name in double quotes that cannot end its field or its line: a quote
// is written twice, as comma-separated files do, and a carriage return and
// a line feed become \r and \n. Every other character, a backslash among
// them, is written as it stands, as the viewer web server reads the names.
std::string pageDataName(const char* name) {
  std::string out = "\"";
  for (const char* c = name; *c != '\0'; ++c) {
    switch (*c) {
      case '"': out += "\"\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += *c; break;
    }
  }
  return out + "\"";
}

std::string pointFields(const vPointInfo& p) {
  // The address is stored as decimal text; the file carries it as a number.
  const long address = std::strtol(p.path.device, nullptr, 10);
  return pageDataName(p.path.controller) + "," + pageDataName(p.path.comm) + "," + std::to_string(address) + "," +
         pageDataName(p.path.point);
}

}  // namespace

void webPageDataText(std::string& s, const vPageDef& page) {
  int graph = 0;
  for (int32_t e = 0; e < page.ItemCount(); ++e) {
    const vPageItemDef* item = page.ItemAt(e);
    if (item == nullptr) continue;
    if (const vPointInfo* p = webPointOf(*item)) {
      s.append(pointFields(*p)).append("\r\n");
    } else if (const vHistGraphItemDef* g = webGraphOf(*item)) {
      const std::string tail = "," + std::to_string(graph++) + "," + std::to_string(webtext::toInt(g->SpanSeconds()));
      for (int32_t i = 0; i < g->PointCount(); ++i) s.append(pointFields(g->PointAt(i))).append(tail).append("\r\n");
    }
  }
  s += "\r\n";
}
