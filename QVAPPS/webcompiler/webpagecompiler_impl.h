// The compiler's state: the definition, the page names in list order, one
// file-name buffer, and one text that the writers share and hand out as a
// blob: it keeps its memory from page to page and file to file, so a large
// page is not written into fresh memory (nor copied) each time.
#pragma once

#include <string>
#include <vector>

#include "QVAPPS/webcompiler/webpagecompiler.h"
#include "qvtoolslib/blob.h"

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
  // The text, emptied, for a writer to append to.
  std::string& text();
  Blob* emit();

  const vViewerDef& def_;
  WebPageCompilerOptions options_;
  std::vector<std::string> names_;
  std::string fileName_;  // grows with the page name
  std::string text_;
  // The text as the blob a writer returns, valid until the next call.
  class TextBlob : public Blob {
   public:
    explicit TextBlob(std::string& text) : text_(text) {}
    uint8_t* Data() override { return reinterpret_cast<uint8_t*>(text_.data()); }
    int32_t Size() override { return static_cast<int32_t>(text_.size()); }

   private:
    std::string& text_;
  };
  TextBlob blob_{text_};
};

// The five texts of one page (webhtml.cpp, websvg.cpp, webscript.cpp,
// webpagedata.cpp); each page text is appended to out.
std::string webStyleText();
void webHtmlText(std::string& out, const vPageDef& page, const WebPageCompilerOptions& options);
void webSvgText(std::string& out, const vPageDef& page);
void webScriptText(std::string& out, const vPageDef& page);
void webPageDataText(std::string& out, const vPageDef& page);
