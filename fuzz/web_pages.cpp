// Reads arbitrary bytes as a viewer definition (record 8000) and compiles
// every page: no fault, and no project text ends a CDATA section early or
// opens a tag in the HTML title.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "QVAPPS/webcompiler/webpagecompiler.h"
#include "QVAPPS/webviewer/vviewerdef.h"

namespace {

std::string textOf(Blob* b) { return std::string(reinterpret_cast<const char*>(b->Data()), size_t(b->Size())); }

size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  BlobRef blob(data, static_cast<int32_t>(size));
  pStreamR top(&blob);
  vViewerDefImpl def(top);
  std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def, WebPageCompilerOptions{}));
  (void)c->WriteStyle();
  for (int32_t i = 0; i < c->PageCount(); ++i) {
    (void)c->HtmlFileName(i);
    const std::string svg = textOf(c->WriteSvg(i));
    if (count(svg, "<![CDATA[") != count(svg, "]]>")) std::abort();
    const std::string html = textOf(c->WriteHtml(i));
    const size_t title = html.find("<title>");
    if (title != std::string::npos && html.find('<', title + 7) != html.find("</title>", title)) std::abort();
    (void)c->WriteScript(i);
    (void)c->WritePageData(i);
  }
  return 0;
}
