// The compiler's file names and the one stream its writers share.

#include <string>

#include "QVAPPS/webcompiler/webpagecompiler_impl.h"
#include "QVAPPS/webcompiler/webtext.h"
#include "qvtoolslib/registry.h"

namespace {
// Gives out the file names and texts of a definition's pages by index. The constructor copies the
// page names, and pageAt then decides for names and page writers alike whether an index leads to a
// page. A writer empties the shared text, lets a text function append to it and returns the same
// blob, so one result must be used before the next writer runs.
constexpr const char* kWebViewerKey = "SOFTWARE\\Brackwen\\Quorvel\\WebViewer";
constexpr const char* kPublicChartLoader = "https://www.gstatic.com/charts/loader.js";
}

WebPageCompilerImpl::WebPageCompilerImpl(const vViewerDef& def, const WebPageCompilerOptions& options)
    : def_(def), options_(options) {
  CountedPtr<NameList> names = def.GetPageNames();
  // Names that cannot be file names are kept too, so that an index here matches the definition's
  // list. A null list gives no pages.
  for (int32_t i = 0; names && i < names->Count(); ++i) names_.emplace_back(names->Get(i));
}

const vPageDef* WebPageCompilerImpl::pageAt(int32_t page) const {
  if (page < 0 || page >= static_cast<int32_t>(names_.size())) return nullptr;
  // The name becomes the names of files the server stores and serves.
  if (!webtext::isFileName(names_[page])) return nullptr;
  return def_.GetPage(names_[page].c_str());
}

const char* WebPageCompilerImpl::StyleFileName(int32_t page) {
  fileName_ = CanCompile(page) ? "viewerstyle.css" : "";
  return fileName_.c_str();
}

const char* WebPageCompilerImpl::fileName(int32_t page, const char* pattern) {
  fileName_.clear();
  if (CanCompile(page)) {
    const std::string p = pattern;
    // The pattern must contain %s, as those in the class do: page Second with %s.htm gives
    // Second.htm.
    const size_t at = p.find("%s");
    fileName_ = p.substr(0, at) + names_[page] + p.substr(at + 2);
  }
  return fileName_.c_str();
}

std::string& WebPageCompilerImpl::text() {
  text_.clear();  // keeps its capacity
  return text_;
}

// The blob refers to text_ and copies nothing, so its size and data follow whatever the text holds
// now.
Blob* WebPageCompilerImpl::emit() { return &blob_; }

Blob* WebPageCompilerImpl::WriteStyle() {
  text() += webStyleText();  // appended: the text keeps its memory
  return emit();
}

Blob* WebPageCompilerImpl::WriteHtml(int32_t page) {
  std::string& out = text();
  if (const vPageDef* p = pageAt(page)) webHtmlText(out, *p, options_);
  return emit();
}

Blob* WebPageCompilerImpl::WriteScript(int32_t page) {
  std::string& out = text();
  if (const vPageDef* p = pageAt(page)) webScriptText(out, *p);
  return emit();
}

Blob* WebPageCompilerImpl::WriteSvg(int32_t page) {
  std::string& out = text();
  if (const vPageDef* p = pageAt(page)) webSvgText(out, *p);
  return emit();
}

Blob* WebPageCompilerImpl::WritePageData(int32_t page) {
  std::string& out = text();
  if (const vPageDef* p = pageAt(page)) webPageDataText(out, *p);
  return emit();
}

WebPageCompiler* newWebPageCompiler(const vViewerDef& def, const WebPageCompilerOptions& options) {
  return new WebPageCompilerImpl(def, options);
}

WebPageCompiler* newWebPageCompiler(const vViewerDef& def) {
  WebPageCompilerOptions options;
  options.chartLoaderAddress = webChartLoaderAddress();
  return new WebPageCompilerImpl(def, options);
}

std::string webChartLoaderAddress() {
  // The chart library's public loader; a machine without a way out names
  // its own copy in the key store.
  std::string address = kPublicChartLoader;
  // A text thrown while the key is opened or read leaves the public address in place.
  try {
    RegistryKey key;
    key.Open(2, kWebViewerKey);
    char* text = nullptr;
    if (key.ReadString("ChartLoaderAddress", text) == 1) {
      address = text;
      // The text read from the key is freed here, after its copy into address.
      delete[] text;
    }
  } catch (const char*) {
  }
  return address;
}
