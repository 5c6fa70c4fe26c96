// The text and tool-tip widgets' own state, seen by their tests.
#pragma once

#include <string>

#include "Graphics/gdihandles.h"
#include "Graphics/items/grtext.h"

class GrTextImpl final : public GrText {
 public:
  GrTextImpl(const char* face, int colorIndex, const char* text, SizedDrawingTools* tools, int style, bool framed);
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override;
  GdiFont* Font() const { return font_.as<GdiFont>(); }

 private:
  SizedDrawingTools* tools_;
  GdiHandle font_;
  GdiHandle framePen_;
  std::string text_;  // a copy: the owner's buffer may change or go
  int colorIndex_;
  int style_;
  bool framed_;
};

class GrToolTipImpl final : public GrToolTip {
 public:
  GrToolTipImpl(const char* text, bool pointingDown, SizedDrawingTools* tools, GdiDC* hdc);
  void Draw(GdiDC* hdc, int x, int y) override;
  const GrToolTipShape& Shape() const { return shape_; }
  GdiFont* Font() const { return font_.as<GdiFont>(); }

 private:
  GrToolTipShape shape_;
  GdiHandle brush_;
  GdiHandle pen_;
  GdiHandle font_;
  SizedDrawingTools* tools_;
  std::string text_;
  int tail_;
};
