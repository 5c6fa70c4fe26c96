// The history control's body (read by its tests).
#pragma once

#include <memory>

#include "Graphics/devhistqv.h"
#include "Graphics/sizedtools.h"
#include "forms_src/cctrl.h"
#include "qvtoolslib/msgmgr.h"

// Pending work, done by Update in this order; each stage leads to the next.
enum DevHistqvPending {
  kPendTools = 0x80,
  kPendChart = 0x40,
  kPendDraw = 8,
  kPendInvalidate = 1,
};

// A press the chart follows: moves and the release go to the chart.
class HistDragProcessor : public DragProcessor {
 public:
  explicit HistDragProcessor(GrHistItem* chart) : chart_(chart) {}
  void Move(int x, int y) override { chart_->OnMouseMove(x, y); }
  void Drop(int x, int y) override { chart_->OnMouseUp(x, y); }

 private:
  GrHistItem* chart_;
};

class DevHistqvImpl final : public DevHistqv, public Cctrl, public GrHistItemParent, public MsgBase {
 public:
  explicit DevHistqvImpl(QWidget* window);
  ~DevHistqvImpl() override;

  void SetTimeWindow(HistTimeWindow window) override;
  void SetParms(HistParmList parms) override;
  void RefreshData() override;
  void Update() override;

  bool Notify(int id, int event) override;
  void TimeWindowChanged(int id, HistTimeWindow window) override;

  void Sized(int width, int height) override;
  void Paint(QPainter& painter) override;
  void Mouse(int kind, int state, int x, int y, int keys) override;
  // The window is going: the control goes with it.
  void OnDestroy() override { delete this; }
  void KeyDown(int, int) override { Update(); }
  void Char(int) override { Update(); }
  // Takes the owner (a DevHistqvParent*); answers the DevHistqv.
  void* Query(void* owner) override;

  int Pending() const { return pending_; }
  GrHistItem* Chart() const { return chart_.get(); }
  SizedDrawingTools* Tools() const { return tools_.get(); }
  const HistTimeWindow& TimeWindow() const { return window_; }

 private:
  DevHistqvParent* owner_ = nullptr;
  std::unique_ptr<SizedDrawingTools> tools_;
  CountedPtr<GrHistItem> chart_;
  int width_ = 0, height_ = 0;
  HistTimeWindow window_;
  HistParmList parms_;
  std::unique_ptr<HistDragProcessor> drag_;
  int pending_ = kPendTools;
};
