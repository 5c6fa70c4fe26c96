// The nine buttons of a trend chart: each owns its drawn button and acts on
// the chart's window or band flag when pressed or released.
#pragma once

#include <cstdint>

#include "Graphics/widgets/grbtn.h"
#include "qvtoolslib/countedptr.h"

class GrHistItemImpl;

class HistButton {
 public:
  // rect = (x, y, x + w, y + h); the face is drawn into the button once.
  HistButton(GrHistItemImpl* chart, int x, int y, int w, int h, GrBtnDraw* face);
  virtual ~HistButton() = default;
  HistButton(const HistButton&) = delete;
  HistButton& operator=(const HistButton&) = delete;
  virtual void OnPress() {}
  virtual void OnRelease() {}

  // Look 0 off, 1 off and hovered, 2 on, 3 on and hovered.
  void Draw(GdiDC* dc, int chartX, int chartY, bool hovered);
  // Fills the button's area on the pick map.
  void PaintPick(GdiDC* pickDC, GdiBrush* brush);
  const GdiRect& Rect() const { return rect_; }
  bool State() const { return state_; }

 protected:
  GrHistItemImpl* chart_;
  GdiRect rect_;
  CountedPtr<GrBtn> button_;
  bool state_ = false;
};

// The min/max band switch: on marks the band hidden.
class HiLoHistButton : public HistButton {
 public:
  HiLoHistButton(GrHistItemImpl* chart, int x, int y, int w, int h);
  void OnRelease() override;
};

// The live switch: live ending now, or fixed around the same centre.
class LiveHistButton : public HistButton {
 public:
  LiveHistButton(GrHistItemImpl* chart, int x, int y, int w, int h, bool on);
  void OnPress() override;
};

enum HistButtonKind {
  kHistZoomOut = 1,
  kHistZoomIn = 2,
  kHistPresetHour = 4,
  kHistPresetDay = 5,
  kHistPresetWeek = 6,
  kHistPresetMonth = 7,
  kHistPresetYear = 8,
};

class ZoomHistButton : public HistButton {
 public:
  ZoomHistButton(GrHistItemImpl* chart, int x, int y, int w, int h, int kind);
  void OnPress() override;
  void OnRelease() override;

 private:
  int kind_;
};

class ZoomDayMonthYearHistButton : public HistButton {
 public:
  ZoomDayMonthYearHistButton(GrHistItemImpl* chart, int x, int y, int w, int h, int kind);
  void OnPress() override;
  void OnRelease() override;

 private:
  int kind_;
};

// The seconds of a preset kind (4..8); 0 for another.
int32_t histPresetSeconds(int kind);
// Its caption ("1Hr" .. "1Yr"); "" for another.
const char* histPresetCaption(int kind);
