// The trend chart's body, shared by its construction, drawing, pointer
// handling and buttons (and read by its tests).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/chart/drawtscales.h"
#include "Graphics/gdihandles.h"
#include "Graphics/items/grannotator.h"
#include "Graphics/grhistitem.h"
#include "Graphics/chart/grhisttools.h"
#include "Graphics/chart/grscales.h"
#include "Graphics/chart/histbutton.h"
#include "Graphics/chart/histcurve.h"
#include "Graphics/chart/histpick.h"
#include "qvtoolslib/msgmgr.h"

struct HistPinnedNote {
  ParmHistSample sample;
  int boxX = 0, boxY = 0;  // the box's corner as last drawn
};

struct HistCurveRecord {
  CountedPtr<HistqvParm> parm;
  CountedPtr<HistCurve> curve;
  CountedPtr<ParmHistData> series;
  std::vector<HistPinnedNote> notes;
  int digitalNumber = 0;  // 0 analog; 1, 2, 3 .. digital in list order

  HistqvScale* Scale() const { return parm ? parm->GetScale() : nullptr; }
  bool IsAnalog() const { return Scale() != nullptr && Scale()->IsAnalog(); }
};

// What the value scale shows; until an analog curve comes to the front, 0..100.
struct HistAxisInfo {
  std::string unit;  // at most 19 characters
  float min = 0, max = 100;
  int divisions = 10;
};

// The texts of a callout.
struct HistCalloutText {
  std::string value, range, time;
};

enum HistButtonIndex {
  kHistBtnZoomOut = 0,
  kHistBtnZoomIn = 1,
  kHistBtnLive = 2,
  kHistBtnHour = 3,
  kHistBtnDay = 4,
  kHistBtnWeek = 5,
  kHistBtnMonth = 6,
  kHistBtnYear = 7,
  kHistBtnHiLo = 8,
  kHistButtons = 9,
};

class GrHistItemImpl final : public GrHistItem, public MsgBase {
 public:
  GrHistItemImpl(SizedDrawingTools* tools, int width, int height, const HistTimeWindow* window, int id,
                 GrHistItemParent* parent, int nameStyle);
  ~GrHistItemImpl() override;

  int GetKind() override { return kGrKindHistChart; }
  void SetTools(SizedDrawingTools*) override {}
  void Draw(GdiDC* hdc, int x, int y, bool hot, bool selected) override;
  void Erase(GdiDC* hdc, int x, int y, GdiBrush* brush) override;
  bool OnMouseDown(int x, int y, unsigned keys) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseUp(int x, int y) override;
  bool OnMouseHover(int x, int y) override;
  bool OnChar(char) override { return false; }
  bool OnKey(int) override { return false; }
  int GetWidth() override { return width_; }
  int GetHeight() override { return height_; }
  void SetParms(HistParmList parms) override;
  void RefreshData() override;
  void SetTimeWindow(const HistTimeWindow* window) override {
    if (window != nullptr) window_ = *window;
  }

  void RequestRedraw();
  void ReportTimeWindow();
  void ToggleHiLo();

  // Read by the buttons and the tests.
  HistTimeWindow& Window() { return window_; }
  SizedDrawingTools* Tools() { return tools_; }
  GrHistTools* ChartTools() { return chartTools_.get(); }
  const GdiRect& Plot() const { return plot_; }
  int BandHeight() const { return bandHeight_; }
  int HalfBand() const { return halfBand_; }
  const std::vector<HistCurveRecord>& Curves() const { return curves_; }
  const HistHitCode& Hover() const { return hover_; }
  const HistAxisInfo& Axis() const { return axis_; }
  bool HiLo() const { return hiLo_; }
  bool Drawn() const { return drawn_; }
  HistButton* Button(int i) { return buttons_[i].get(); }
  HistPickMap* PickMap() { return pickMap_.get(); }
  GrAnnotator* Annotator() { return annotator_.get(); }

  // The point of a sample of curve c in item coordinates.
  GdiPoint SamplePoint(const HistCurveRecord& c, const ParmHistSample& s) const;
  // Where a callout's box goes for an anchor (0..5, as the callout drawer).
  int CalloutPlacement(int px, int py);
  HistCalloutText CalloutText(const HistCurveRecord& c, const ParmHistSample& s) const;
  // The sample nearest the time under x; null without one.
  const ParmHistSample* SampleUnder(const HistCurveRecord& c, int x) const;
  // The band base of digital curve k (item coordinates).
  int BandBase(int k) const { return plot_.bottom - (bandHeight_ + halfBand_) * (k - 1) - halfBand_; }
  HistHitCode HitTest(int x, int y) const;

 private:
  void MakeButtons();
  void DrawGrid(GdiDC* dc, int x, int y);
  void DrawCurve(GdiDC* dc, const HistCurveRecord& c, int x, int y, bool hot);
  void DrawLabel(GdiDC* dc, HistCurveRecord& c, int x, int y);
  void DrawNotes(GdiDC* dc, GdiDC* pick, int c, int x, int y);
  void DrawCallout(GdiDC* dc, const HistCurveRecord& c, const ParmHistSample& s, int x, int y, bool hot,
                   bool pinned);
  void DrawButtons(GdiDC* dc, GdiDC* pick, int x, int y);
  // Moves curve c to the end of the order; the axis follows an analog one.
  void BringToFront(int c);
  void PinNote(int x, int y);

  GrHistItemParent* parent_;
  int nameStyle_;
  int id_;
  SizedDrawingTools* tools_;
  std::unique_ptr<GrHistTools> chartTools_;
  int width_, height_;
  int bandHeight_ = 2, halfBand_ = 1;
  GdiRect plot_{};
  HistTimeWindow window_;
  HistTimeWindow dragStart_;
  std::vector<HistCurveRecord> curves_;
  HistHitCode hover_;
  HistAxisInfo axis_;
  bool hiLo_ = true;
  std::unique_ptr<HistPickMap> pickMap_;
  bool drawn_ = false;
  CountedPtr<GrAnnotator> annotator_;
  CountedPtr<GrScales> valueScale_;
  CountedPtr<DrawTScales> timeScale_;
  CountedPtr<HistButton> buttons_[kHistButtons];
  int dragX_ = 0;
  double lastShift_ = 0;
  double renderedSpan_ = -1;  // seconds of the window the curves were last rendered for
};
