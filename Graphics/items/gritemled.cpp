// The LED items: a lamp toggled by click, Enter or an arrow key.
#include "Graphics/items/grpointitem_base.h"
#include "Graphics/grpointitems.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "qvtoolslib/textutil.h"

namespace {

// Stored in pressValue_ between presses; the code tests pressed_, not this value.
constexpr float kNoPress = -1;

// A press on the lamp only remembers the value. The release decides: on the lamp the toggled value
// is committed, off the lamp the remembered one is put back.
class GrItemLed final : public GrHoverPointItem<GrLED> {
 public:
  GrItemLed(const char* label, int id, GrItemParent* owner) : GrHoverPointItem(id, owner, 0) {
    copyString(label_, label, sizeof label_);
  }
  int GetKind() override { return kGrKindLed; }
  void SetTools(SizedDrawingTools* tools) override { widget_.reset(createGrLED(label_, tools)); }
  // While pressed the lamp shows the state a release on it would give.
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    if (widget_.isSet()) widget_->Draw(hdc, x, y, pressed_ ? grToggled(pressValue_) : value_, focus, selected);
  }
  bool OnMouseDown(int x, int y, unsigned) override {
    if (!widget_.isSet() || !widget_->HitLamp(x, y)) return false;
    // Draw and the release both toggle from this copy, so a change of value_ during the press does
    // not alter the outcome.
    pressValue_ = value_;
    pressed_ = true;
    // value_ is still the old one here; only the state that Draw shows has changed.
    Notify(kGrEvChanging);
    return true;
  }
  void OnMouseUp(int x, int y) override {
    if (pressed_) {
      if (widget_.isSet() && widget_->HitLamp(x, y)) {
        value_ = grToggled(pressValue_);
        Notify(kGrEvCommit);
      } else {
        // Leaving the lamp before the release cancels the toggle, so kGrEvChanging goes out and no
        // commit.
        value_ = pressValue_;
        Notify(kGrEvChanging);
      }
    }
    pressed_ = false;
    pressValue_ = kNoPress;
  }
  bool InHoverArea(int x, int y) override { return widget_->HitLabel(x, y); }
  bool OnChar(char c) override { return ToggleOnChar(c); }
  bool OnKey(int key) override { return ToggleOnKey(key); }

 private:
  char label_[kTextSize] = {};
  bool pressed_ = false;
  float pressValue_ = kNoPress;
};

// The lamp acts at the press, but the close box needs both the press and the release inside it. No
// state is kept for the lamp, so Draw shows value_ as it stands.
class GrItemLedSmall final : public GrPointItemBase<GrQVLED> {
 public:
  GrItemLedSmall(const char* label, int id, GrItemParent* owner) : GrPointItemBase(id, owner, 0) {
    copyString(label_, label, sizeof label_);
  }
  int GetKind() override { return kGrKindLedSmall; }
  void SetTools(SizedDrawingTools* tools) override { widget_.reset(createGrQVLED(label_, tools)); }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    if (widget_.isSet()) widget_->Draw(hdc, x, y, value_, focus, selected);
  }
  // The lamp toggles at the press; no drag follows.
  bool OnMouseDown(int x, int y, unsigned) override {
    if (!widget_.isSet()) return false;
    if (widget_->HitLamp(x, y)) {
      Toggle();
      return false;
    }
    if (widget_->HitCloseBox(x, y)) return closePressed_ = true;
    return false;
  }
  void OnMouseUp(int x, int y) override {
    if (closePressed_ && widget_.isSet() && widget_->HitCloseBox(x, y)) {
      // Cleared before the notice, so no member of the item is touched after the owner has been
      // told to close it.
      closePressed_ = false;
      Notify(kGrEvClose);
    }
  }
  bool OnChar(char c) override { return ToggleOnChar(c); }
  bool OnKey(int key) override { return ToggleOnKey(key); }

 private:
  char label_[kTextSize] = {};
  bool closePressed_ = false;
};

}  // namespace

// The format argument is unnamed and ignored, so null is accepted here, unlike in the bar graph
// factories.
GrPointItem* createGrItemLed(SizedDrawingTools* tools, const char* label, GrItemFmt*, int id, GrItemParent* owner) {
  return grMakeItem<GrItemLed>(tools, label, id, owner);
}

GrPointItem* createGrItemLedSmall(SizedDrawingTools* tools, const char* label, GrItemFmt*, int id,
                                  GrItemParent* owner) {
  return grMakeItem<GrItemLedSmall>(tools, label, id, owner);
}
