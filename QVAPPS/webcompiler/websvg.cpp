// A page's SVG drawing: one drawing per item in page order. The script
// finds the live parts of bar graphs, LEDs and numerics by their group ids
// (element numbers) and by the order of the groups' children.
#include <algorithm>

#include "QVAPPS/webcompiler/webitemkinds.h"
#include "QVAPPS/webcompiler/webpagecompiler_impl.h"
#include "QVAPPS/webcompiler/webtext.h"

namespace {

using webtext::fixed6;
using webtext::markup;

// Builds the SVG text of one page by appending to a single string. webSvgText writes the header
// and the shared gradients, then walks the items by index; itemDrawing hands each one to the
// drawing function of its kind, which gets the point or casts the item and calls the matching
// drawer. The index travels along and ends up in the ids bar_, led_ and num_, so it ties a drawing
// to its item. Values are put between single quotes unescaped by the small helpers, so project
// texts must pass through markup or cdata first.
std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "='" + value + "'"; }

// An item at x 200000, y 100000 gives "translate(1.000000,0.500000)", as webUnits divides by
// 200000.
std::string translate(const vPageItemDef& item) {
  return "translate(" + fixed6(webUnits(item.x)) + "," + fixed6(webUnits(item.y)) + ")";
}

// The point's attributes that the script reads.
std::string pointAttrs(const vPointInfo& p) {
  // Held to 0 to 3, so 5 leaves as 3 and -1 as 0.
  const int32_t decimals = std::clamp<int32_t>(p.decimals, 0, 3);
  // attr adds its value as given; without markup an apostrophe in the units would end the
  // attribute.
  return attr("readonly", p.readOnly ? "1" : "0") + attr("units", markup(p.units)) +
         attr("decimal_point", std::to_string(decimals));
}

void rect(std::string& s, const char* x, const char* y, const char* w, const char* h, const char* fill) {
  s.append("<rect x='").append(x).append("' y='").append(y).append("' width='").append(w);
  s.append("' height='").append(h).append("' rx='2' fill='").append(fill).append("'/>\n");
}

void barDrawing(std::string& s, const vPageItemDef& item, const vPointInfo& p, int32_t e) {
  s += "<g transform='" + translate(item) + " scale(1.13,1.05)'>\n<g id='bar_" + std::to_string(e) + "'" +
       pointAttrs(p) + attr("min_v", webtext::number(p.low)) + attr("max_v", webtext::number(p.high)) +
       " transform='translate(-120.63934,-154.2351)'>\n";
  rect(s, "120.64", "154.24", "70", "117", "url(#linearGradient4170-7)");
  rect(s, "122.6", "156.2", "66", "113", "url(#linearGradient4343)");
  rect(s, "124", "157.6", "63", "110", "url(#linearGradient4683)");
  rect(s, "122.6", "156.2", "66", "14", "url(#linearGradient4685)");
  rect(s, "125.64", "172", "60", "90", "#ffffff");
  s += "<g stroke='#464682' stroke-width='0.5'>";
  // Eleven ticks 5.6 apart run from 190 to 246, the same span as the bar's rectangle (y 190,
  // height 56). Ticks 0, 5 and 10 are the longer ones.
  for (int t = 0; t <= 10; ++t) {
    const std::string y = fixed6(190.0 + 5.6 * t);
    s += "<line x1='140' x2='" + std::string(t % 5 == 0 ? "145" : "143") + "' y1='" + y + "' y2='" + y + "'/>";
  }
  s += "</g>\n";
  // The labels stay 100 and 0 whatever the point's range is; the real limits leave as min_v and
  // max_v.
  s += "<text x='138' y='192' font-size='6' text-anchor='end' fill='#464682'>100</text>\n";
  s += "<text x='138' y='248' font-size='6' text-anchor='end' fill='#464682'>0</text>\n";
  // Written empty, since no current value is read here, but it must keep its place among the
  // children.
  s += "<text x='170' y='220' font-size='8' text-anchor='middle' fill='#585899'></text>\n";
  s += "<rect x='147' y='190' height='56' width='7.25' fill='#464682'/>\n";
  s += "<text x='155.6' y='166' font-size='8' text-anchor='middle' fill='#ffffff' style='cursor:pointer'>" +
       markup(p.path.point) + "</text>\n";
  s += "<text x='155.6' y='258' font-size='6' text-anchor='middle' fill='#464682'>" + markup(p.units) + "</text>\n";
  s += "</g>\n</g>\n";
}

// One group carries both id and position, as this drawing starts at 0,0. Its children are the
// background, the name and the lamp, in that order.
void ledDrawing(std::string& s, const vPageItemDef& item, const vPointInfo& p, int32_t e) {
  s += "<g id='led_" + std::to_string(e) + "'" + attr("readonly", p.readOnly ? "1" : "0") + " transform='" +
       translate(item) + "'>\n";
  s += "<rect x='0' y='0' width='121' height='21' rx='3' fill='url(#radialGradient5385)'/>\n";
  s += "<text x='5' y='14' font-size='9' fill='#ffffff' style='cursor:pointer'>" + markup(p.path.point) +
       "</text>\n";
  s += "<rect x='88' y='5.75' width='25.6' height='9.5' rx='2' fill='url(#radialGradient5401)' "
       "style='cursor:pointer'/>\n";
  s += "</g>\n";
}

// Two groups as for the bar graph, without scaling: the inner one takes 258,130 to zero, so the
// first rectangle's corner falls exactly on the item's position.
void numericDrawing(std::string& s, const vPageItemDef& item, const vPointInfo& p, int32_t e) {
  s += "<g transform='" + translate(item) + "'>\n<g id='num_" + std::to_string(e) + "'" + pointAttrs(p) +
       " transform='translate(-258,-130)'>\n";
  rect(s, "258", "130", "71", "43", "url(#linearGradient4170-7-4)");
  rect(s, "260", "132", "67", "39", "url(#linearGradient4687)");
  rect(s, "261", "133", "65", "37", "url(#linearGradient4689)");
  rect(s, "260", "132", "67", "12", "url(#linearGradient4170-7-5-3)");
  rect(s, "263", "147", "61", "20", "#ffffff");
  // The colour sits on the tspan, so a value must be put inside it; replacing the whole content of
  // the text element would lose the colour.
  s += "<text x='293.5' y='161' font-size='10' text-anchor='middle'><tspan fill='#585899'></tspan></text>\n";
  s += "<text x='293.5' y='141.5' font-size='8' text-anchor='middle' fill='#ffffff' style='cursor:pointer'><tspan>" +
       markup(p.path.point) + "</tspan></text>\n";
  s += "</g>\n</g>\n";
}

// In SVG, y is the text's baseline, so the letters stand above the item's position, not below it.
void textDrawing(std::string& s, const vPageItemDef& item, const vTextItemDef& t) {
  s += "<text x='" + fixed6(webUnits(item.x)) + "' y='" + fixed6(webUnits(item.y)) +
         "' fill='black'><![CDATA[" + webtext::cdata(t.text) + "]]></text>\n";
}

// The target is percent-encoded before ".htm" is added: "Page 1" becomes "Page%201.htm". With _top
// the link replaces the whole window's page, not just the frame around the drawing.
void linkDrawing(std::string& s, const vPageItemDef& item, const vLinkItemDef& l) {
  s += "<g transform='" + translate(item) + "'>\n" +
         "<rect x='0' y='0' width='121' height='20' rx='3' fill='url(#radialGradient5389)'/>\n" +
         "<a xlink:href='" + markup(webtext::urlPart(l.target)) + ".htm' target='_top'>" +
         "<text x='60.5' y='14' font-size='9' text-anchor='middle' fill='#083585'>" + markup(l.label) +
         "</text></a>\n</g>\n";
}

// Each item's drawing goes straight onto the page's text.
void itemDrawing(std::string& s, const vPageItemDef& item, int32_t e) {
  // An item of an unknown kind adds nothing, yet its index stays used up.
  if (const WebItemKind* kind = webItemKind(item.kind)) kind->drawing(s, item, e);
}

// The colour runs from top to bottom of each shape's own box, because x does not change and y goes
// from 0 to 1.
std::string linear(const char* id, const char* from, const char* to) {
  return std::string("<linearGradient id='") + id + "' x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='" +
         from + "'/><stop offset='1' stop-color='" + to + "'/></linearGradient>\n";
}

// The radius 0.6 reaches past the box's edge at 0.5, so the middle of an edge is about 83% of the
// way to the second colour.
std::string radial(const char* id, const char* from, const char* to) {
  return std::string("<radialGradient id='") + id + "' cx='0.5' cy='0.5' r='0.6'><stop offset='0' stop-color='" +
         from + "'/><stop offset='1' stop-color='" + to + "'/></radialGradient>\n";
}

// The ids must match the url(#...) fills in the drawers above; a renamed one leaves its shapes
// without their fill. They are written once, because ids must be unique in a document.
std::string definitions() {
  std::string s = "<defs>\n";
  s += radial("radialGradient5389", "#f4f4f4", "#b4b4b4");
  s += radial("radialGradient5401", "#e0e0e0", "#8c8c8c");
  s += radial("radialGradient5385", "#a01010", "#500000");
  s += linear("linearGradient4170-7", "#8c9bb4", "#3c4a64");
  s += linear("linearGradient4170-7-4", "#8c9bb4", "#3c4a64");
  s += linear("linearGradient4170-7-5-3", "#4a5a78", "#2c3a54");
  s += linear("linearGradient4343", "#dce2ec", "#9aa6ba");
  s += linear("linearGradient4683", "#c4ccda", "#7c889e");
  s += linear("linearGradient4685", "#4a5a78", "#2c3a54");
  s += linear("linearGradient4687", "#dce2ec", "#9aa6ba");
  s += linear("linearGradient4689", "#c4ccda", "#7c889e");
  return s + "</defs>\n";
}

}  // namespace

// The drawings of the kind table (webitemkinds.cpp): each checks that the
// item is of its kind's class.

void webBarDrawing(std::string& s, const vPageItemDef& item, int32_t e) {
  // No point means no drawing, and the id with this index is then absent from the page.
  if (const vPointInfo* p = webPointOf(item)) barDrawing(s, item, *p, e);
}
void webLedDrawing(std::string& s, const vPageItemDef& item, int32_t e) {
  if (const vPointInfo* p = webPointOf(item)) ledDrawing(s, item, *p, e);
}
void webNumericDrawing(std::string& s, const vPageItemDef& item, int32_t e) {
  if (const vPointInfo* p = webPointOf(item)) numericDrawing(s, item, *p, e);
}
void webTextDrawing(std::string& s, const vPageItemDef& item, int32_t) {
  // The kind number alone does not prove the class; on a mismatch the cast gives null and nothing
  // is drawn.
  if (auto* text = dynamic_cast<const vTextItemDef*>(&item)) textDrawing(s, item, *text);
}
void webLinkDrawing(std::string& s, const vPageItemDef& item, int32_t) {
  if (auto* link = dynamic_cast<const vLinkItemDef*>(&item)) linkDrawing(s, item, *link);
}

void webSvgText(std::string& s, const vPageDef& page) {
  const double scale = webPageScale(page);
  // Scale 1 gives a view of 615 by 502, scale 2 one of 307 by 251, which shows the items larger.
  // webPageScale rules out a division by zero, and toInt holds the huge results of a tiny scale.
  const int32_t w = webtext::toInt(1.0 / scale * 615.0);
  const int32_t h = webtext::toInt(1.0 / scale * 502.0);
  // An XML declaration must stand at the very start of a document, so the string should hold
  // nothing before it.
  s += "<?xml version='1.0' encoding='ISO-8859-1' standalone='no'?>\n";
  s += "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
       "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:cc='http://creativecommons.org/ns#' "
       "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
       "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
       "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' version='1.1' "
       "preserveAspectRatio='xMidYMid meet' width='50%' height='50%' viewBox='0 0 " +
       std::to_string(w) + " " + std::to_string(h) + "' sodipodi:docname='" + markup(page.Name()) + ".svg'>\n";
  s += "<metadata><rdf:RDF><cc:Work rdf:about=''><dc:format>image/svg+xml</dc:format>"
       "<dc:type rdf:resource='http://purl.org/dc/dcmitype/StillImage'/></cc:Work></rdf:RDF></metadata>\n";
  s += "<sodipodi:namedview pagecolor='#ffffff' bordercolor='#666666' showgrid='false'/>\n";
  s += "<title>my vector image</title>\n";
  s += "<rect id='backgroundrect' width='100%' height='100%' x='0' y='0' fill='none' stroke='none'/>\n";
  s += definitions();
  // Null items are skipped without renumbering the rest. Later items are painted over earlier
  // ones.
  for (int32_t e = 0; e < page.ItemCount(); ++e) {
    if (const vPageItemDef* item = page.ItemAt(e)) itemDrawing(s, *item, e);
  }
  s += "</svg>\n";
}
