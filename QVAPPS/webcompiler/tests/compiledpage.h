// The compiler's five texts of one fixture page, as strings.
#pragma once

#include <memory>
#include <string>

#include "QVAPPS/webcompiler/webpagecompiler.h"
#include "testing/webpages/webfixturepages.h"

// Turns a fixture page into plain strings that tests can search. CompiledPage runs the compiler
// once in its constructor and keeps the results; the helpers count pieces of them or cut out one
// list. A null or empty blob becomes an empty string.
inline std::string textOf(Blob* b) {
  return b && b->Size() > 0 ? std::string(reinterpret_cast<const char*>(b->Data()), static_cast<size_t>(b->Size()))
                            : std::string();
}

struct CompiledPage {
  explicit CompiledPage(webfixture::Page* page, const std::string& chartLoader = "") {
    def.add(page);
    WebPageCompilerOptions options;
    options.chartLoaderAddress = chartLoader;
    compiler.reset(newWebPageCompiler(def, options));
    html = textOf(compiler->WriteHtml(0));
    script = textOf(compiler->WriteScript(0));
    svg = textOf(compiler->WriteSvg(0));
    pageData = textOf(compiler->WritePageData(0));
  }
  // Declared before the compiler, so the definition it was built from outlives it.
  webfixture::ViewerDef def;
  std::unique_ptr<WebPageCompiler> compiler;
  std::string html, script, svg, pageData;
};

// Matches do not overlap. The part must not be empty, or the search would never move on.
inline size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The text of one "var name = [...];" list of the script.
inline std::string scriptList(const std::string& script, const std::string& name) {
  const size_t from = script.find("var " + name + " = [");
  if (from == std::string::npos) return "<none>";
  // The first "];" ends the list, so a text holding it would cut the list short.
  const size_t to = script.find("];", from);
  return script.substr(from, to + 2 - from);
}
