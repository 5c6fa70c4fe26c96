/*
 * Draws each button face in its four looks and compares pixels to show that a look copies its own
 * part of the prepared bitmap and nothing else. createGrBtn takes a face and the memory context
 * and prepares the looks, and Draw then copies one of them through a mask. Targets are filled with
 * a sentinel colour beforehand, so a pixel that still has it was not written. Looks 0 and 1 are
 * the off looks, 2 and 3 the on looks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Graphics/widgets/grbtn.h"
#include "chart_tools.h"
#include "picture.h"

namespace {

// An odd colour that the faces are not expected to use, so any other value means the pixel was
// drawn.
constexpr ColorRef kSentinel = rgbRef(1, 2, 3);

using FaceMaker = std::function<GrBtnDraw*(int w, int h, GrHistTools*)>;

// Pairs a face with a name for failure messages. The maker takes the size, because a face must be
// built for the same size as its button.
struct NamedFace {
  const char* name;
  FaceMaker make;
};

// The two zoom faces differ only in the sign argument, 0 for in and 1 for out. A face added here
// also needs a row in the picture test, which is sized for five.
const NamedFace kFaces[] = {
    {"text", [](int w, int h, GrHistTools* t) { return createTextButton(w, h, "1 Hr", "1 Hr", t); }},
    {"zoom_in", [](int w, int h, GrHistTools* t) { return createMagButton(w, h, 0, t); }},
    {"zoom_out", [](int w, int h, GrHistTools* t) { return createMagButton(w, h, 1, t); }},
    {"hilo", [](int w, int h, GrHistTools* t) { return createHiLoButton(w, h, t); }},
    {"play", [](int w, int h, GrHistTools* t) { return createPlayButton(w, h, t); }},
};

// Every pixel of a picture, for comparing two drawings.
std::vector<ColorRef> pixels(Picture& p, int w, int h) {
  std::vector<ColorRef> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(p.at(x, y));
  return out;
}

TEST(GrBtn, EachLookCopiesItsOwnRowsOnlyThroughTheMask) {
  ChartTools t;
  const int w = 40, h = 30;
  for (const NamedFace& f : kFaces) {
    std::unique_ptr<GrBtn> b(createGrBtn(w, h, f.make(w, h, t.chart.get()), t.sized->GetMemDC()));
    ASSERT_TRUE(b) << f.name;
    EXPECT_EQ(b->GetWidth(), w);
    EXPECT_EQ(b->GetHeight(), h);
    for (int look = 0; look < kGrBtnLooks; ++look) {
      // The target is three buttons high with the button in the middle, so rows copied from a
      // neighbouring look would land on the sentinel above or below.
      Picture p(w + 20, 3 * h, kSentinel);
      b->Draw(p.get(), 10, h, look);
      int changed = 0;
      for (int y = 0; y < 3 * h; ++y) {
        for (int x = 0; x < w + 20; ++x) {
          const bool inside = x >= 10 && x < 10 + w && y >= h && y < 2 * h;
          if (!inside) {
            ASSERT_EQ(p.at(x, y), kSentinel) << f.name << " look " << look << " " << x << "," << y;
          }
          // Counts drawn pixels inside the button, since a Draw that did nothing would pass the
          // check on the outside.
          changed += inside && p.at(x, y) != kSentinel;
        }
      }
      EXPECT_GT(changed, 0) << f.name << " look " << look;
      // The face's corner lies outside every shape: transparent.
      EXPECT_EQ(p.at(10, h), kSentinel) << f.name << " look " << look;
    }
    // Looks run from 0 to kGrBtnLooks - 1; a number outside that range must draw nothing.
    Picture none(w, h, kSentinel);
    b->Draw(none.get(), 0, 0, 4);
    b->Draw(none.get(), 0, 0, -1);
    EXPECT_EQ(none.at(w / 2, h / 2), kSentinel);
  }
}

// On the zoom faces the pointer makes no difference once the button is held: looks 2 and 3 are
// equal. Look 1 must differ from them, or the equality would prove nothing.
TEST(GrBtn, ZoomButtonHeldUnderThePointerLooksAsHeld) {
  ChartTools t;
  const int w = 40, h = 40;
  for (int sign : {0, 1}) {
    std::unique_ptr<GrBtn> b(createGrBtn(w, h, createMagButton(w, h, sign, t.chart.get()), t.sized->GetMemDC()));
    Picture two(w, h, kSentinel), three(w, h, kSentinel), one(w, h, kSentinel);
    b->Draw(two.get(), 0, 0, 2);
    b->Draw(three.get(), 0, 0, 3);
    b->Draw(one.get(), 0, 0, 1);
    EXPECT_EQ(pixels(two, w, h), pixels(three, w, h));
    EXPECT_NE(pixels(two, w, h), pixels(one, w, h));
  }
}

TEST(GrBtn, ALongCaptionStaysInsideItsLook) {
  // A font far taller than the button: without clipping the caption of the
  // off looks would spill into the rows of the on looks.
  ChartTools t(40);
  const int w = 60, h = 30;
  // Guards the premise: if the font ever came out smaller, the caption would fit and the test
  // would pass without any clipping.
  ASSERT_GT(t.chart->font(t.chart->fontA)->spec().height, 2 * h);
  // Both buttons have an empty caption for the on looks and differ only in the off caption, so any
  // difference in looks 2 and 3 must have spilled over.
  std::unique_ptr<GrBtn> withText(createGrBtn(
      w, h, createTextButton(w, h, "WWWWWWWWWWWW", "", t.chart.get()), t.sized->GetMemDC()));
  std::unique_ptr<GrBtn> plain(createGrBtn(w, h, createTextButton(w, h, "", "", t.chart.get()), t.sized->GetMemDC()));
  for (int look : {2, 3}) {
    Picture a(w, h, kSentinel), b(w, h, kSentinel);
    withText->Draw(a.get(), 0, 0, look);
    plain->Draw(b.get(), 0, 0, look);
    EXPECT_EQ(pixels(a, w, h), pixels(b, w, h)) << look;
  }
  // The off look must differ, which proves that the long caption is drawn at all.
  Picture a(w, h, kSentinel), b(w, h, kSentinel);
  withText->Draw(a.get(), 0, 0, 0);
  plain->Draw(b.get(), 0, 0, 0);
  EXPECT_NE(pixels(a, w, h), pixels(b, w, h));
}

TEST(GrBtn, EraseFillsTheWidgetArea) {
  ChartTools t;
  std::unique_ptr<GrBtn> b(createGrBtn(20, 10, createPlayButton(20, 10, t.chart.get()), t.sized->GetMemDC()));
  Picture p(40, 30, kSentinel);
  GdiBrush code(false, rgbRef(0, 0, 4));
  // The 20 by 10 area starts at (5, 5), so it covers x up to 24 and y up to 14; (25, 5) and (5,
  // 15) are the first pixels beyond it.
  b->Erase(p.get(), 5, 5, &code);
  EXPECT_EQ(p.at(5, 5), rgbRef(0, 0, 4));
  EXPECT_EQ(p.at(23, 13), rgbRef(0, 0, 4));
  EXPECT_EQ(p.at(25, 5), kSentinel);
  EXPECT_EQ(p.at(5, 15), kSentinel);
  // A zero width gives no button at all instead of an empty one.
  EXPECT_EQ(createGrBtn(0, 10, createPlayButton(20, 10, t.chart.get()), t.sized->GetMemDC()), nullptr);
}

TEST(GrBtnPictures, EveryFaceInItsFourLooks) {
  ChartTools t;
  const int w = 48, h = 32;
  // One column per look and one row per face, in cells 8 pixels larger than the button, which
  // leaves a 4 pixel margin all round.
  Picture p(kGrBtnLooks * (w + 8), 5 * (h + 8), rgbRef(236, 236, 236));
  int row = 0;
  for (const NamedFace& f : kFaces) {
    std::unique_ptr<GrBtn> b(createGrBtn(w, h, f.make(w, h, t.chart.get()), t.sized->GetMemDC()));
    for (int look = 0; look < kGrBtnLooks; ++look) b->Draw(p.get(), look * (w + 8) + 4, row * (h + 8) + 4, look);
    ++row;
  }
  p.save("graphics_chart_buttons");
}

}  // namespace
