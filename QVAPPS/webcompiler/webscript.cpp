// A page's script: the fixed parts around the page's own lists - the value
// slots, the live items with their element numbers, the point descriptions
// and the history graphs with their first five points.
#include <algorithm>

#include "QVAPPS/webcompiler/webitemkinds.h"
#include "QVAPPS/webcompiler/webpagecompiler_impl.h"
#include "QVAPPS/webcompiler/webscriptparts.h"
#include "QVAPPS/webcompiler/webtext.h"

namespace {

using webtext::jsString;

constexpr int kGraphPointsShown = 5;

// The live item of a point item (webPointOf gave its point, so its kind has one).
std::string liveItem(const vPageItemDef& item, int32_t e) {
  const WebItemKind* kind = webItemKind(item.kind);
  return std::string("new ") + kind->liveClass + "('" + kind->liveId + std::to_string(e) + "')";
}

// The description box shows the point's path and description as HTML.
std::string description(const vPointInfo& p) {
  const std::string path = std::string(p.path.comm) + "." + p.path.device + "." + p.path.point;
  return jsString("<u>" + webtext::markup(path) + "</u><br />" + webtext::markup(p.description));
}

std::string graphItem(const vPageItemDef& item, const vHistGraphItemDef& graph, int n, double scale) {
  const double w = static_cast<double>(static_cast<float>(static_cast<int64_t>(item.width) * 1200) / 200000.0f);
  const double h = static_cast<double>(static_cast<float>(static_cast<int64_t>(item.height) * 1200) / 200000.0f);
  std::string points;
  for (int32_t i = 0; i < std::min(graph.PointCount(), kGraphPointsShown); ++i) {
    const vPointInfo p = graph.PointAt(i);
    if (!points.empty()) points += ",";
    points += '[';
    points += jsString(p.path.point) + "," + jsString(p.units) + "," +
              std::to_string(std::max<int32_t>(p.decimals, 0)) + "]";
  }
  std::string text = "new GraphItem('graph_";
  text += std::to_string(n) + "'," + std::to_string(webtext::toInt(w * scale)) + "," +
          std::to_string(webtext::toInt(h * scale)) + ",[" + points + "])";
  return text;
}

// "var name = [a,\r\n b];" with one entry a line.
void list(std::string& s, const char* name, const std::vector<std::string>& entries) {
  s.append("var ").append(name).append(" = [");
  for (size_t i = 0; i < entries.size(); ++i) s.append(i ? ",\r\n  " : "\r\n  ").append(entries[i]);
  s += "];\r\n";
}

}  // namespace

void webScriptText(std::string& s, const vPageDef& page) {
  std::vector<std::string> values, dyns, des, graphs;
  const double scale = webPageScale(page);
  for (int32_t e = 0; e < page.ItemCount(); ++e) {
    const vPageItemDef* item = page.ItemAt(e);
    if (item == nullptr) continue;
    if (const vPointInfo* p = webPointOf(*item)) {
      values.emplace_back("AUTO_VALUE");
      dyns.push_back(liveItem(*item, e));
      des.push_back(description(*p));
    } else if (const vHistGraphItemDef* g = webGraphOf(*item)) {
      graphs.push_back(graphItem(*item, *g, static_cast<int>(graphs.size()), scale));
    }
  }
  s += kWebScriptSha256;
  s += kWebScriptDisplay;
  s += kWebScriptItems;
  s += "\r\nvar PAGE_Q = " + jsString(webtext::urlPart(page.Name())) + ";\r\n";
  list(s, "Values", values);
  list(s, "Dyns", dyns);
  s += kWebScriptStart;
  list(s, "PointDes", des);
  list(s, "GraphDyns", graphs);
  s += kWebScriptCharts;
}
