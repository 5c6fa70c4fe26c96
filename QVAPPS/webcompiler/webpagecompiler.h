// The web page compiler: turns each page of a web viewer definition into the
// files a browser shows - an HTML page, its script, an SVG drawing and a
// page-data file per page, and one style sheet per site. It only produces
// texts in memory; storing and serving them is the caller's business.
#pragma once

#include <cstdint>
#include <string>

#include "QVAPPS/webviewer/vviewerdef.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"

// Every operation after PageCount takes a page index, 0 to PageCount - 1,
// in the order of the definition's GetPageNames. A file-name operation
// returns a buffer of the compiler that its next call overwrites; a writer
// returns the compiler's stream as a blob, which its next call reuses.
// A page index outside the list, or a page whose name cannot be a file
// name, gives empty names and empty texts and cannot be compiled.
class WebPageCompiler {
 public:
  virtual ~WebPageCompiler() = default;
  virtual int32_t PageCount() = 0;
  virtual bool CanCompile(int32_t page) = 0;
  virtual const char* StyleFileName(int32_t page) = 0;
  virtual const char* HtmlFileName(int32_t page) = 0;
  virtual const char* ScriptFileName(int32_t page) = 0;
  virtual const char* SvgFileName(int32_t page) = 0;
  virtual const char* PageDataFileName(int32_t page) = 0;
  virtual Blob* WriteStyle() = 0;
  virtual Blob* WriteHtml(int32_t page) = 0;
  virtual Blob* WriteScript(int32_t page) = 0;
  virtual Blob* WriteSvg(int32_t page) = 0;
  virtual Blob* WritePageData(int32_t page) = 0;
};

// What the compiled pages load from outside the site.
struct WebPageCompilerOptions {
  // The web address of the chart library's loader script. Empty: the pages
  // load no chart library and their history graphs stay empty.
  std::string chartLoaderAddress;
};

// The compiler of a definition, which the caller keeps alive.
WebPageCompiler* newWebPageCompiler(const vViewerDef& def, const WebPageCompilerOptions& options);
// The same with the options of the machine's settings (webChartLoaderAddress).
WebPageCompiler* newWebPageCompiler(const vViewerDef& def);

// The chart loader's address from the key store (key
// SOFTWARE\Brackwen\Quorvel\WebViewer, text value ChartLoaderAddress);
// the chart library's public loader when it is not set.
std::string webChartLoaderAddress();
