// Value monitors of the program canvas in run mode: a live display that
// sits on a connection, joined to its wire by a vertical leader, showing
// the value the connection's source block produces. Analog sources get a
// QV bar graph (full or small), digital ones a small LED. The canvas makes
// them from the contents' monitor records, draws them, feeds them values
// and forwards pointer and keyboard input; the item reports back through
// Notify.
#pragma once

#include <cstdint>
#include <vector>

#include "Graphics/gritem.h"
#include "Graphics/itemfmt/gritemfmt.h"
#include "editor/proqvcontents.h"
#include "editor/ui/canvasmonitor.h"
#include "editor/ui/monitorcanvas.h"
#include "qvtoolslib/countedptr.h"

class QVMonitor : public GrItemParent, public CanvasMonitor {
 public:
  ~QVMonitor() override;
  QVMonitor(const QVMonitor&) = delete;
  QVMonitor& operator=(const QVMonitor&) = delete;

  // Image pixels of the wire point the monitor sits on.
  void WirePoint(int32_t& x, int32_t& y);
  // Top-left corner of the item: centred over the wire point, its bottom
  // the leader length above it.
  void ItemOrigin(int32_t& x, int32_t& y);
  void Draw(GdiDC* dc, bool highlighted) override;
  // The item's area in the brush (the canvas's pick map).
  void FillArea(GdiDC* dc, GdiBrush* brush) override;

  // Input forwarded to the item, points in image pixels.
  bool MouseDown(int32_t x, int32_t y, unsigned keyFlags) override;
  void MouseMove(int32_t x, int32_t y) override;
  void MouseUp(int32_t x, int32_t y) override;
  bool Char(char c) override;
  bool Key(int key) override;

  // True when the shown value changed.
  bool SetValue(float value) override;
  // Moves the monitor; the item stays.
  void SetRecord(const MonitorRecord& record) override;
  const MonitorRecord& Record() const override { return record_; }
  int32_t SourceBlockIndex() override;
  // Writes the item's value to the source block through the canvas.
  void CommitValue();
  // The item shown; null when it could not be made.
  GrPointItem* Item() const { return item_.get(); }

  bool Notify(int itemId, int event) override;

 protected:
  QVMonitor(const MonitorRecord& record, MonitorCanvas* canvas, int32_t leader);
  // Puts a new item in place. The one it replaces is held until an input
  // call has returned, since the item may be reporting from inside one of
  // its own operations.
  void ReplaceItem(GrPointItem* item);
  MonitorCanvas* Canvas() const { return canvas_; }
  MonitorRecord& RecordRef() { return record_; }
  GrItemFmt* Formatter() const { return formatter_.get(); }

 private:
  class ForwardScope;

  MonitorCanvas* canvas_;
  MonitorRecord record_;
  ProqvBlock* source_;
  // Before the item: the item reads the formatter until it is gone.
  CountedPtr<GrItemFmt> formatter_;
  CountedPtr<GrPointItem> item_;
  std::vector<CountedPtr<GrPointItem>> retired_;
  int32_t forwarding_ = 0;
  int32_t leader_;
};

// A QV bar graph; its size boxes switch between the full and the small form
// and store the choice with the record.
class AnalogMonitor final : public QVMonitor {
 public:
  AnalogMonitor(const MonitorRecord& record, MonitorCanvas* canvas);
  bool Notify(int itemId, int event) override;
};

// A small LED.
class DigitalMonitor final : public QVMonitor {
 public:
  DigitalMonitor(const MonitorRecord& record, MonitorCanvas* canvas);
};

// An AnalogMonitor for an analog source block, else a DigitalMonitor.
QVMonitor* newMonitor(const MonitorRecord& record, MonitorCanvas* canvas);
