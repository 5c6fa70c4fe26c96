// The page size dialog of the graphic page pane and the magnification
// dialog that the device program pane opens through editor/viewmag.h. Both
// hand every change to their parent at once; there is no undo.
#pragma once

#include <cstdint>

class Form;
class ViewMagParent;

class ViewPageSizeParent {
 public:
  virtual ~ViewPageSizeParent() = default;
  virtual void SetPageSize(double scale) = 0;
};

// The slider runs 0..100 for page scales 0.5 to 1.5.
double pageScaleOfPosition(int position);
int positionOfPageScale(double scale);
void showViewPageSizeDlg(Form* parent, ViewPageSizeParent* host, double scale);

// Zoom choices: 0..4 the table (200, 150, 100, 75, 50), 5 custom, 6 fit the
// width (zoom 0), 7 zoom -1 (no radio shows it).
constexpr int kZoomChoiceCustom = 5;
constexpr int kZoomChoiceFit = 6;
constexpr int kZoomChoiceNone = 7;
constexpr int32_t kCustomZoomLeast = 25;
constexpr int32_t kCustomZoomMost = 400;
// The choice for a zoom; custom receives the zoom when it is one of its own.
int zoomChoiceOf(int32_t zoom, int32_t& custom);
// The zoom a choice gives (the custom value bounded to 25..400).
int32_t zoomOfChoice(int choice, int32_t custom);
// The page size slider: 0..100 for 33000 + position x 1670.
int32_t magPageSizeOfPosition(int position);
int magPositionOfPageSize(int32_t pageSize);
// The dialog itself; installed as the program pane's showViewMagDlg.
void runViewMagDlg(Form* parent, ViewMagParent* host, int32_t zoom, int32_t pageSize);
