// A small white picture with a memory context on it, and the box of the
// pixels that differ from white.
#pragma once

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/gdi/gdidc.h"
#include "platform/ui/uiwindow.h"

struct Canvas {
  explicit Canvas(int w = 64, int h = 64, GdiFormat f = GdiFormat::Rgb32) {
    platform::ui::ensureApplication();
    bitmap = gdiCreateBitmap(w, h, f);
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc->Select(bitmap);
    GdiBrush white(false, 0xFFFFFF);
    dc->FillRect({0, 0, w, h}, &white);
  }
  ~Canvas() {
    dc.reset();
    gdiDeleteObject(bitmap);
  }
  ColorRef at(int x, int y) { return dc->GetPixel(x, y); }
  bool inked(int x, int y) { return at(x, y) != 0xFFFFFF; }
  // The box of inked pixels, right and bottom inclusive; empty: left > right.
  GdiRect ink() {
    GdiRect r{bitmap->width(), bitmap->height(), -1, -1};
    for (int y = 0; y < bitmap->height(); ++y)
      for (int x = 0; x < bitmap->width(); ++x)
        if (inked(x, y)) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x);
          r.bottom = std::max(r.bottom, y);
        }
    return r;
  }
  int inkCount() {
    int n = 0;
    for (int y = 0; y < bitmap->height(); ++y)
      for (int x = 0; x < bitmap->width(); ++x) n += inked(x, y);
    return n;
  }
  // Writes the picture into the build folder and prints where.
  void save(const std::string& name) {
    std::filesystem::path p = std::filesystem::current_path() / (name + ".png");
    dc->Pixels()->save(QString::fromStdString(p.string()));
    std::printf("picture: %s\n", p.string().c_str());
  }
  GdiBitmap* bitmap;
  std::unique_ptr<GdiDC> dc;
};
