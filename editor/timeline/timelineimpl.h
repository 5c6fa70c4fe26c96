// The timeline's body (read by its tests and benchmark).
#pragma once

#include <QRect>
#include <memory>

#include "editor/timeline/timelinectrl.h"
#include "editor/timeline/timelinegeom.h"
#include "forms_src/cctrl.h"
#include "model/dayslots.h"
#include "platform/gdi/gdidc.h"

class QLabel;

class TimelineImpl final : public TimelineCtrl, public Cctrl {
 public:
  TimelineImpl(int controlId, QWidget* window);
  ~TimelineImpl() override;

  void Redraw() override;
  bool SetSchedule(const DaySlots* slots) override;
  bool SetFirstSlot(int32_t& out, int32_t requested) override;
  bool SetScale(double& out, double factor) override;
  void SetEditable(bool editable) override { editable_ = editable; }

  // Builds the pictures, drawing objects and tip window once placed.
  void Init(Form* form, const int* parameter) override;
  void OnDestroy() override { delete this; }
  // Disabled, the window takes no mouse input at all.
  void Enable(bool on, int) override;
  void Paint(QPainter& painter) override;
  void Mouse(int kind, int state, int x, int y, int keys) override;
  // Takes the parent (a TimelineCtrlParent*); answers the TimelineCtrl.
  void* Query(void* parent) override;

  const TimelineGeometry& Geometry() const { return geom_; }
  const DaySlots& Schedule() const { return slots_; }
  double Scale() const { return factor_; }
  GdiDC* Picture() const { return picture_; }
  QLabel* TipWindow() const { return tip_; }
  int SavedArrowX() const { return savedArrowX_; }
  // Paints the whole off-screen picture (the ruler, the bars, their labels).
  void PaintPicture();
  // The arrow and tip over slot s, and their removal.
  void DrawArrow(int32_t s);
  void RemoveArrow();

 private:
  void makeTipWindow();
  void paintBars();
  void paintRuler();
  void reportChange();
  void invalidate();

  int controlId_;
  TimelineCtrlParent* parent_ = nullptr;
  double factor_ = 1.2;
  QRect controlRect_;  // in the dialog's client area
  TimelineGeometry geom_;
  std::unique_ptr<GdiFont> rulerFont_, labelFont_;
  std::unique_ptr<GdiBrush> barBrush_;
  std::unique_ptr<GdiPen> barPen_;
  std::unique_ptr<GdiBrush> white_;
  int32_t lastSlot_ = -1;
  DaySlots slots_;
  GdiDC* picture_ = nullptr;
  std::unique_ptr<GdiBitmap> pictureBitmap_;
  GdiDC* arrowSave_ = nullptr;
  std::unique_ptr<GdiBitmap> arrowSaveBitmap_;
  int savedArrowX_ = -1;
  int dragMode_ = 0;  // 1 while painting
  bool editable_ = false;
  QLabel* tip_ = nullptr;
};
