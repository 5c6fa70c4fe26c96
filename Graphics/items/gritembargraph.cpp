// The bar graph item and the two QV bar graph items of value monitors.
#include "Graphics/items/grpointitem_base.h"
#include "Graphics/grpointitems.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kRangeText = 64;

// A drag writes straight into value_: the press and each move send kGrEvChanging, the release
// sends kGrEvCommit. pressed_ is set only by a press on the bar, so moves and releases that began
// elsewhere change nothing.
class GrItemBarGraph final : public GrHoverPointItem<GrBarGraph> {
 public:
  GrItemBarGraph(const char* label, GrItemFmt* fmt, int id, GrItemParent* owner)
      : GrHoverPointItem(id, owner, kGrMissingValue), fmt_(fmt) {
    copyString(label_, label, sizeof label_);
  }
  int GetKind() override { return kGrKindBarGraph; }
  // The widget takes its texts when it is created, so new tools mean a new widget with the range
  // texts fetched again.
  void SetTools(SizedDrawingTools* tools) override {
    char minText[kRangeText], maxText[kRangeText];
    fmt_->MinText(minText, sizeof minText);
    fmt_->MaxText(maxText, sizeof maxText);
    widget_.reset(createGrBarGraph(label_, fmt_->GetUnit(), minText, maxText, tools));
  }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    DrawValue(hdc, x, y, value_, entry_, fmt_, focus, selected);
  }
  bool OnMouseDown(int x, int y, unsigned) override {
    if (!widget_.isSet() || !widget_->HitBar(x, y)) return false;
    pressed_ = true;
    value_ = ValueAt(x, y);
    Notify(kGrEvChanging);
    return true;
  }
  void OnMouseMove(int x, int y) override {
    if (!pressed_) return;
    value_ = ValueAt(x, y);
    Notify(kGrEvChanging);
  }
  void OnMouseUp(int x, int y) override {
    if (pressed_) {
      // The release point decides the final value, even when it lies off the bar, because
      // FractionAt limits the fraction to 0..1.
      value_ = ValueAt(x, y);
      Notify(kGrEvCommit);
    }
    pressed_ = false;
  }
  bool InHoverArea(int x, int y) override { return widget_->HitTitle(x, y); }
  bool OnChar(char c) override { return TypeA(entry_, c); }
  bool OnKey(int key) override { return StepKey(fmt_, key); }

 private:
  // Without a widget (its tools failed) the pointer changes nothing.
  float ValueAt(int x, int y) { return widget_.isSet() ? fmt_->FromFraction(widget_->FractionAt(x, y)) : value_; }

  NumEntry entry_;
  // Not null, since the factory refuses null; it is used for the whole life of the item and not
  // deleted here.
  GrItemFmt* fmt_;
  char label_[kTextSize] = {};
  bool pressed_ = false;
};

// Unlike GrItemBarGraph, this item keeps a drag apart from the value: the pointer moves
// dragValue_, and value_ takes the result only at the release. The close and size boxes have press
// flags of their own, and OnMouseUp compares the release point with the same boxes.
class GrItemQVBarGraph final : public GrPointItemBase<GrQVBarGraph> {
 public:
  GrItemQVBarGraph(GrItemFmt* fmt, int id, GrItemParent* owner)
      : GrPointItemBase(id, owner, kGrMissingValue), fmt_(fmt) {}
  int GetKind() override { return kGrKindQVBarGraph; }
  void SetTools(SizedDrawingTools* tools) override {
    char minText[kRangeText], maxText[kRangeText];
    fmt_->MinText(minText, sizeof minText);
    fmt_->MaxText(maxText, sizeof maxText);
    widget_.reset(createGrQVBarGraph(fmt_->GetUnit(), minText, maxText, tools));
  }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    // During a drag the bar follows the pointer while value_ still holds the value from before.
    const float shown = barPressed_ ? dragValue_ : value_;
    DrawValue(hdc, x, y, shown, entry_, fmt_, focus, selected);
  }
  bool OnMouseDown(int x, int y, unsigned) override {
    if (!widget_.isSet()) return false;
    // The bar is tested first, and each hit returns at once, so one press sets at most one of the
    // three flags.
    if (widget_->HitBar(x, y)) {
      barPressed_ = true;
      dragValue_ = ValueAt(x, y);
      Notify(kGrEvChanging);
      return true;
    }
    // The assignment is also the result: it sets the flag and returns true.
    if (widget_->HitCloseBox(x, y)) return closePressed_ = true;
    if (widget_->HitSizeBox(x, y)) return sizePressed_ = true;
    return false;
  }
  void OnMouseMove(int x, int y) override {
    if (!barPressed_) return;
    dragValue_ = ValueAt(x, y);
    Notify(kGrEvChanging);
  }
  void OnMouseUp(int x, int y) override {
    if (!widget_.isSet()) return;
    if (barPressed_) {
      // Cleared before the notice, so a redraw made while the owner handles it shows value_ and no
      // longer dragValue_.
      barPressed_ = false;
      value_ = ValueAt(x, y);
      Notify(kGrEvCommit);
    }
    // Both flags go in with the hit tests of the release point. The last argument is where the two
    // sizes differ: kGrEvShowSmall here, kGrEvShowFull in GrItemQVBarGraphSmall.
    ReleaseBoxes(closePressed_, widget_->HitCloseBox(x, y), sizePressed_, widget_->HitSizeBox(x, y), kGrEvShowSmall);
  }
  bool OnChar(char c) override { return TypeB(entry_, c); }
  bool OnKey(int key) override { return StepKey(fmt_, key); }

 private:
  // Without a widget (its tools failed) the pointer changes nothing.
  float ValueAt(int x, int y) { return widget_.isSet() ? fmt_->FromFraction(widget_->FractionAt(x, y)) : value_; }

  NumEntry entry_;
  GrItemFmt* fmt_;
  float dragValue_ = 0;
  bool barPressed_ = false, closePressed_ = false, sizePressed_ = false;
};

// The small form has no bar to press, so the mouse only works the two boxes here; editing goes
// through OnChar and OnKey.
class GrItemQVBarGraphSmall final : public GrPointItemBase<GrQVSmallBarGraph> {
 public:
  GrItemQVBarGraphSmall(GrItemFmt* fmt, int id, GrItemParent* owner)
      : GrPointItemBase(id, owner, kGrMissingValue), fmt_(fmt) {}
  int GetKind() override { return kGrKindQVBarGraphSmall; }
  // Only the unit is handed over; the small widget takes no range texts.
  void SetTools(SizedDrawingTools* tools) override { widget_.reset(createGrQVSmallBarGraph(fmt_->GetUnit(), tools)); }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    DrawValue(hdc, x, y, value_, entry_, fmt_, focus, selected);
  }
  bool OnMouseDown(int x, int y, unsigned) override {
    if (!widget_.isSet()) return false;
    if (widget_->HitCloseBox(x, y)) return closePressed_ = true;
    if (widget_->HitSizeBox(x, y)) return sizePressed_ = true;
    return false;
  }
  void OnMouseUp(int x, int y) override {
    if (!widget_.isSet()) return;
    ReleaseBoxes(closePressed_, widget_->HitCloseBox(x, y), sizePressed_, widget_->HitSizeBox(x, y), kGrEvShowFull);
  }
  bool OnChar(char c) override { return TypeB(entry_, c); }
  bool OnKey(int key) override { return StepKey(fmt_, key); }

 private:
  NumEntry entry_;
  GrItemFmt* fmt_;
  bool closePressed_ = false, sizePressed_ = false;
};

}  // namespace

GrPointItem* createGrItemBarGraph(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id,
                                  GrItemParent* owner) {
  // The item classes use fmt_ without testing it, so a null format has to be stopped here, before
  // an item is made.
  return fmt != nullptr ? grMakeItem<GrItemBarGraph>(tools, label, fmt, id, owner) : nullptr;
}

GrPointItem* createGrItemQVBarGraph(SizedDrawingTools* tools, GrItemFmt* fmt, int id, GrItemParent* owner) {
  return fmt != nullptr ? grMakeItem<GrItemQVBarGraph>(tools, fmt, id, owner) : nullptr;
}

GrPointItem* createGrItemQVBarGraphSmall(SizedDrawingTools* tools, GrItemFmt* fmt, int id, GrItemParent* owner) {
  return fmt != nullptr ? grMakeItem<GrItemQVBarGraphSmall>(tools, fmt, id, owner) : nullptr;
}
