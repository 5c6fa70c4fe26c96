// A memory context on a new bitmap filled with one colour; pictures are
// written into the build folder with their paths printed.
#pragma once

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Graphics/gdihandles.h"
#include "platform/ui/uiwindow.h"

struct Picture {
  Picture(int w, int h, ColorRef fill = 0xFFFFFF) {
    platform::ui::ensureApplication();
    bitmap.reset(gdiCreateBitmap(w, h, GdiFormat::Rgb32));
    dc.reset(GdiDC::createMemoryDC(nullptr));
    dc.get()->Select(bitmap.get());
    GdiBrush b(false, fill);
    dc.get()->FillRect({0, 0, w, h}, &b);
  }
  ~Picture() { dc.reset(); }
  GdiDC* operator->() { return dc.get(); }
  GdiDC* get() { return dc.get(); }
  ColorRef at(int x, int y) { return dc.get()->GetPixel(x, y); }
  void save(const std::string& name) {
    std::filesystem::path p = std::filesystem::current_path() / (name + ".png");
    dc.get()->Pixels()->save(QString::fromStdString(p.string()));
    std::printf("picture: %s\n", p.string().c_str());
  }
  GdiHandle bitmap;
  MemDCHandle dc;
};

