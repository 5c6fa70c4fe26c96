/*
 * Keeps a finished chart picture in a memory bitmap and copies it out on each Draw. Build paints
 * the picture and sets the size and the handle rectangle together; the constructor and Resize both
 * go through it, so the three stay in step. The handle is kept in widget pixels, which HitResize
 * tests directly and Draw shifts to the drawing position.
 */
#include "Graphics/items/grgraph.h"

#include <algorithm>
#include <new>

#include "Graphics/gdihandles.h"
#include "Graphics/globalgraphics.h"
#include "Graphics/draw/gradientframe.h"

namespace {

constexpr int kMinWidthSteps = 45;
constexpr int kMinHeightSteps = 20;
constexpr ColorRef kAxisColour = rgbRef(128, 128, 192);

class GrGraphImpl final : public GrGraph {
 public:
  GrGraphImpl(int w, int h, SizedDrawingTools* tools) : tools_(tools), wantedW_(w), wantedH_(h) { Build(); }
  // GDI does not delete a bitmap that is still selected into a context, so the context goes first.
  ~GrGraphImpl() override {
    imageDC_.reset();
    image_.reset();
  }
  void Draw(GdiDC* hdc, int x, int y, float, const char*, bool, bool selected) override;
  bool HitResize(int x, int y) override {
    return x >= handle_.left && x < handle_.right && y >= handle_.top && y < handle_.bottom;
  }
  void Resize(int w, int h) override {
    wantedW_ = w;
    wantedH_ = h;
    Build();
  }

 private:
  void Build();

  SizedDrawingTools* tools_;
  GdiHandle image_;
  MemDCHandle imageDC_;
  GdiRect handle_;
  int wantedW_, wantedH_;
};

void line(GdiDC* dc, const GdiPoint* pts, int n) {
  dc->MoveTo(pts[0].x, pts[0].y);
  for (int i = 1; i < n; ++i) dc->LineTo(pts[i].x, pts[i].y);
}

void GrGraphImpl::Build() {
  const int s = grGraphStep(tools_);
  // With a step of 10 the picture is at least 450 x 200, whatever size was wanted.
  width_ = std::max(wantedW_, kMinWidthSteps * s);
  height_ = std::max(wantedH_, kMinHeightSteps * s);
  const int w = width_, h = height_;
  // On a rebuild, replacing the context first lets go of the old bitmap, which the next line then
  // deletes.
  imageDC_.reset(GdiDC::createMemoryDC(tools_->GetMemDC()));
  image_.reset(gdiCreateCompatibleBitmap(tools_->GetMemDC(), w, h));
  GdiDC* dc = imageDC_.get();
  dc->Select(image_.get());
  dc->FillRect({0, 0, w, h}, static_cast<GdiBrush*>(gdiStockObject(GdiStock::WhiteBrush)));
  GdiHandle axisPen(gdiCreatePen(kPenSolid, std::max(s, 2), kAxisColour));
  GdiHandle curvePen(gdiCreatePen(kPenSolid, std::max(s / 2, 2), kAxisColour));
  dc->Select(axisPen.get());
  const GdiPoint axes[3] = {{0, 0}, {0, h}, {w, h}};
  line(dc, axes, 3);
  dc->Select(curvePen.get());
  // For 400 x 300 the points are (0,300), (100,100), (200,150) and (400,0): up, a dip, then up to
  // the corner.
  const GdiPoint curve[4] = {{0, h}, {w / 4, h / 3}, {w / 2, h / 2}, {w, 0}};
  line(dc, curve, 4);
  // The pens go before the context lets them go.
  dc->Select(gdiStockObject(GdiStock::BlackPen));
  // With step 10 and 450 x 200 this is 430, 180, 452, 202: the handle reaches 2 pixels past the
  // picture, as far as the selection frame does.
  handle_ = {w - 2 * s, h - 2 * s, w + 2, h + 2};
}

void GrGraphImpl::Draw(GdiDC* hdc, int x, int y, float, const char*, bool, bool selected) {
  if (hdc == nullptr) return;
  gdiBitBlt(hdc, x, y, width_, height_, imageDC_.get(), 0, 0, kRopSrcCopy);
  if (!selected) return;
  DCStateGuard guard(hdc);
  hdc->Select(g_globalGraphics->PalettePen(9));
  // Without the null brush the rectangles would fill and cover the picture.
  hdc->Select(gdiStockObject(GdiStock::NullBrush));
  hdc->Rectangle(x - 2, y - 2, x + width_ + 2, y + height_ + 2);
  const int l = handle_.left + x, t = handle_.top + y, r = handle_.right + x, b = handle_.bottom + y;
  hdc->Rectangle(l, t, r, b);
  // A double-headed diagonal arrow inside the handle.
  const int d = std::max(tools_->ToPixelsX(750), 2);
  const GdiPoint lines[5][2] = {{{l + d, t + d}, {r - d, b - d}},
                                {{l + d, t + d}, {l + d, t + 2 * d}},
                                {{l + d, t + d}, {l + 2 * d, t + d}},
                                {{r - d, b - d}, {r - d, b - 2 * d}},
                                {{r - d, b - d}, {r - 2 * d, b - d}}};
  for (const auto& seg : lines) line(hdc, seg, 2);
}

}  // namespace

// Adding 5 before dividing by 6 rounds up: 100 pixels give 105 / 6 = 17. The lower limit of 1
// keeps the minimum size above zero at tiny scales.
int grGraphStep(SizedDrawingTools* tools) { return std::max((tools->ToPixelsX(8000) + 5) / 6, 1); }

GrGraph* createGrGraph(int wantedWidth, int wantedHeight, SizedDrawingTools* tools) {
  if (tools == nullptr) return nullptr;
  startGdiplus();
  return new (std::nothrow) GrGraphImpl(wantedWidth, wantedHeight, tools);
}
