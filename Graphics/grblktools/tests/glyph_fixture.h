// Drawing tools whose base text height S is a chosen number of pixels, with
// a window-sized memory context that serves as the canvas.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Graphics/grblktools/blk.h"
#include "Graphics/grblktools/grblktools_impl.h"
#include "Graphics/sizedtools.h"
#include "platform/ui/uiwindow.h"

// Tools of base height s (ToPixelsX(6400) == s) on a w x h window.
inline std::unique_ptr<SizedDrawingTools> toolsForS(int s, int w = 64, int h = 64) {
  platform::ui::ensureApplication();
  const int guess = s * 100000 / 6400;
  for (int unit = guess - 2; unit <= guess + 2; ++unit) {
    std::unique_ptr<SizedDrawingTools> t(createSizedDrawingToolsScaled(nullptr, w, h, 800.0 / unit));
    if (t && t->ToPixelsX(6400) == s) return t;
  }
  ADD_FAILURE() << "no unit gives S = " << s;
  return nullptr;
}

inline GrBlkToolsImpl* implOf(const CountedPtr<GrBlkTools>& p) { return static_cast<GrBlkToolsImpl*>(p.get()); }

inline void savePicture(GdiDC* dc, const std::string& name) {
  std::filesystem::path p = std::filesystem::current_path() / (name + ".png");
  dc->Pixels()->save(QString::fromStdString(p.string()));
  std::printf("picture: %s\n", p.string().c_str());
}

inline int channelOf(ColorRef c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
inline bool near(ColorRef a, ColorRef b, int tol) {
  for (int s : {0, 8, 16})
    if (std::abs(channelOf(a, s) - channelOf(b, s)) > tol) return false;
  return true;
}
