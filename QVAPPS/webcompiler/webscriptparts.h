// The fixed parts of a page's script (webscript_js.cpp), in the order the
// script is built; the page's own lists go between them.
#pragma once

extern const char* const kWebScriptSha256;
extern const char* const kWebScriptDisplay;
extern const char* const kWebScriptItems;
extern const char* const kWebScriptStart;
extern const char* const kWebScriptCharts;
