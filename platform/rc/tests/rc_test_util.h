// Helpers of the resource compiler tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rc/rccompiler.h"
#include "platform/resources.h"
#include "testing/tempfolder.h"

namespace rctest {

// The result points into the script, so the script must outlive it and must not be changed
// meanwhile. Null means there is no such resource.
inline const qvrc::CompiledResource* findRes(const qvrc::RcScript& s, int type, int id) {
  for (const qvrc::CompiledResource& r : s.resources) {
    if (r.type == type && r.id == id) return &r;
  }
  return nullptr;
}

inline std::string text(const qvrc::CompiledResource* r) {
  return r ? std::string(r->bytes.begin(), r->bytes.end()) : std::string("<none>");
}

// Compiles a script held in memory; fails the test with the compiler's message.
inline qvrc::RcScript compile(const std::string& script, const std::string& dir = ".") {
  qvrc::RcScript out;
  std::string error;
  EXPECT_TRUE(qvrc::compileRcText(script, dir, {}, out, error)) << error;
  return out;
}

// The opposite of compile: the test fails if the script is accepted. The returned message is then
// whatever the compiler left in it.
inline std::string compileError(const std::string& script, const std::string& dir = ".") {
  qvrc::RcScript out;
  std::string error;
  EXPECT_FALSE(qvrc::compileRcText(script, dir, {}, out, error)) << script;
  return error;
}

// Decodes with the platform's own reader, so compiler and reader are tested together. On failure
// the test is marked and the caller still gets a template.
inline platform::DialogTemplate dialogOf(const qvrc::RcScript& s, int id) {
  platform::DialogTemplate d;
  const qvrc::CompiledResource* r = findRes(s, platform::kResDialog, id);
  EXPECT_NE(r, nullptr);
  if (r) {
    EXPECT_TRUE(platform::decodeDialog(r->bytes.data(), r->bytes.size(), d));
  }
  return d;
}

// Does for menus what dialogOf does for dialogs, so callers should check the item count before
// indexing.
inline platform::MenuTemplate menuOf(const qvrc::RcScript& s, int id) {
  platform::MenuTemplate m;
  const qvrc::CompiledResource* r = findRes(s, platform::kResMenu, id);
  EXPECT_NE(r, nullptr);
  if (r) {
    EXPECT_TRUE(platform::decodeMenu(r->bytes.data(), r->bytes.size(), m));
  }
  return m;
}

}  // namespace rctest
