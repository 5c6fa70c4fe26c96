// The compiler's state: the definition, the page names in list order, one
// file-name buffer and one growable stream that the writers share.
#pragma once

#include <string>
#include <vector>

#include "QVAPPS/webcompiler/webpagecompiler.h"
#include "qvtoolslib/bstream.h"

class WebPageCompilerImpl : public WebPageCompiler {
 public:
  WebPageCompilerImpl(const vViewerDef& def, const WebPageCompilerOptions& options);

  int32_t PageCount() override { return static_cast<int32_t>(names_.size()); }
  bool CanCompile(int32_t page) override { return pageAt(page) != nullptr; }
  const char* StyleFileName(int32_t page) override;
  const char* HtmlFileName(int32_t page) override { return fileName(page, "%s.htm"); }
  const char* ScriptFileName(int32_t page) override { return fileName(page, "%s.js"); }
  const char* SvgFileName(int32_t page) override { return fileName(page, "%s.svg"); }
  const char* PageDataFileName(int32_t page) override { return fileName(page, "%s_pagedata.txt"); }
  Blob* WriteStyle() override;
  Blob* WriteHtml(int32_t page) override;
  Blob* WriteScript(int32_t page) override;
  Blob* WriteSvg(int32_t page) override;
  Blob* WritePageData(int32_t page) override;

 private:
  // Null outside the list and for a page whose name is no file name.
  const vPageDef* pageAt(int32_t page) const;
  const char* fileName(int32_t page, const char* pattern);
  Blob* emit(const std::string& text);

  const vViewerDef& def_;
  WebPageCompilerOptions options_;
  std::vector<std::string> names_;
  std::string fileName_;  // grows with the page name
  CountedPtr<bStreamPlus> stream_;
};

// The five texts of one page (webhtml.cpp, websvg.cpp, webscript.cpp,
// webpagedata.cpp).
std::string webStyleText();
std::string webHtmlText(const vPageDef& page, const WebPageCompilerOptions& options);
std::string webSvgText(const vPageDef& page);
std::string webScriptText(const vPageDef& page);
std::string webPageDataText(const vPageDef& page);
