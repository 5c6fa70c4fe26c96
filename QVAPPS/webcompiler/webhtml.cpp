// The site's style sheet and a page's HTML: the header with the title and
// "Logout", the places of the history graphs, the error and description
// boxes and the SVG drawing.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "QVAPPS/webcompiler/webpagecompiler_impl.h"
#include "QVAPPS/webcompiler/webtext.h"

namespace {

constexpr const char* kCrLf = "\r\n";

// A graph's place in pixels: the position 50 px in, summed wider than 32
// bits (a position at the 32-bit limit would overflow) and held to them.
int64_t graphPlace(double position) {
  const int64_t place = static_cast<int64_t>(webtext::toInt(position)) + 50;
  return std::min<int64_t>(place, std::numeric_limits<int32_t>::max());
}

void graphPlaces(std::string& out, const vPageDef& page, double scale) {
  int n = 0;
  for (int32_t i = 0; i < page.ItemCount(); ++i) {
    const vPageItemDef* item = page.ItemAt(i);
    if (item == nullptr || webGraphOf(*item) == nullptr) continue;
    const int64_t left = graphPlace(static_cast<double>(webUnits(item->x)) * scale);
    const int64_t top = graphPlace(static_cast<double>(webUnits(item->y)) * scale);
    out += "<div style='position:relative;'><div style='position: absolute; left:" + std::to_string(left) +
           "px;top:" + std::to_string(top) + "px' id='graph_" + std::to_string(n++) +
           "'>Loading Chart...</div></div>" + kCrLf;
  }
}

}  // namespace

std::string webStyleText() {
  return "body {\r\n  font-family: \"Arial black\";\r\n}\r\n"
         ".Content {\r\n  width: 800px;\r\n  margin: 0 auto;\r\n  text-align: left;\r\n  padding: 0;\r\n"
         "  background: radial-gradient(#fefefe, #e8e8e8);\r\n}\r\n"
         // The drawing fills its object, which fills the content's width.
         "#svgfile {\r\n  display: block;\r\n  width: 800px;\r\n  height: 652px;\r\n}\r\n";
}

void webHtmlText(std::string& out, const vPageDef& page, const WebPageCompilerOptions& options) {
  const std::string title = webtext::markup(page.Title());
  const std::string name = webtext::urlPart(page.Name());
  out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<link rel='stylesheet' type='text/css' href='viewerstyle.css'>\r\n";
  out += "<title>" + title + "</title>" + kCrLf;
  if (!options.chartLoaderAddress.empty()) {
    out += "<script type='text/javascript' src='" + webtext::markup(options.chartLoaderAddress) + "'></script>" +
           kCrLf;
  }
  out += "<script type='text/javascript' src='" + webtext::markup(name) + ".js'></script>\r\n</head>\r\n";
  out += "<body onload='init();'>\r\n";
  // The header box stays open around the content; the last piece closes both.
  out += "<div style='width:800px;margin:0 auto;border:1px solid #004489;box-shadow:5px 5px 10px #888;'>"
         "<table style='width:100%'><tr><td style='width:75px'></td>"
         "<td style='text-align:center;font-size:24px'>" + title + "</td>"
         "<td style='width:75px'><span style='cursor:pointer' onclick='killsession();'>Logout</span></td>"
         "</tr></table>\r\n";
  out += "<div class='Content' onmouseup='hidePointDes();'>\r\n";
  graphPlaces(out, page, webPageScale(page));
  out += "<div id='errorbox' style='position:absolute;left:20px;top:620px;color:red;font-size:20px;"
         "font-family:\"Times New Roman\";text-align:center'>Initializing...</div>\r\n";
  out += "<div id='pointdesbox' style='position:absolute;left:100px;top:150px;display:none;background:white;"
         "border:1px solid #004489;box-shadow:20px 20px 30px #888;font-size:12px;padding:5px 5px 5px 5px' "
         "onmouseleave='hidePointDes();'></div>";
  out += "<object id='svgfile' data='" + webtext::markup(name) + ".svg' type='image/svg+xml' title='" + title +
         "'>\r\n<p>The browser you are using doesn't support SVG graphics, the page cannot be rendered.</p>\r\n"
         "</object>\r\n";
  out += "</div></div></body></html>\r\n";
}
