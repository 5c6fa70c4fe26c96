// Project texts on their way into the web files: each kind of place gets its
// own escaping, so that no name, title or description can end an attribute,
// a string, a CDATA section or a web address early. Texts are the suite's
// 8-bit code page; characters beyond ASCII leave as references to their
// Unicode code points, so the files read the same in any encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "QVAPPS/webviewer/vviewerdef.h"

namespace webtext {

// Element text or a quoted attribute value in HTML or XML.
std::string markup(std::string_view text);
// The body of a CDATA section: "]]>" is split across two sections.
std::string cdata(std::string_view text);
// A JavaScript string literal in double quotes (JSON form).
std::string jsString(std::string_view text);
// One part of a web address: everything but the unreserved characters is
// percent-encoded (UTF-8 of the character).
std::string urlPart(std::string_view text);
// False for a page name that cannot be a file name of its own: empty, with
// "/", "\", ".." or control characters.
bool isFileName(std::string_view name);

// Numbers as the files write them, whatever the locale: "%f" and "%d".
std::string fixed6(double v);
// The shortest form that reads back as the same float ("100", "-2.5", "0.1").
std::string number(float v);
// v rounded toward zero, held to the 32-bit range (not-a-number gives 0).
int32_t toInt(double v);

}  // namespace webtext

// The page's scale, 1 for anything that is not a positive finite number.
double webPageScale(const vPageDef& page);
// A page coordinate (thousandths of page units) in SVG user units.
float webUnits(int32_t v);
// The point of a point item (bar graph, LED, numeric); null for others.
const vPointInfo* webPointOf(const vPageItemDef& item);
// The history graph of an item; null for others.
const vHistGraphItemDef* webGraphOf(const vPageItemDef& item);
