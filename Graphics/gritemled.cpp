// The LED items, the page link item and the numeric item.
#include "Graphics/grpointitem_base.h"
#include "Graphics/grpointitems.h"
#include "Graphics/grpointwidgets.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kTextSize = 256;
// Marks that no press value is held. Whether a press is active is decided by pressed_, not by this
// value.
constexpr float kNoPress = -1;

// A lamp that changes on release, not on press. The press records the current value and reports a
// passing change; value_ stays untouched until the release, which either commits the toggled value
// or goes back to the recorded one. Both outcomes start from pressValue_, so a value that arrives
// during the press does not decide the result.
class GrItemLed final : public GrHoverPointItem<GrLED> {
 public:
  GrItemLed(const char* label, int id, GrItemParent* owner) : GrHoverPointItem(id, owner, 0) {
    copyString(label_, label, sizeof label_);
  }
  int GetKind() override { return kGrKindLed; }
  // The widget is tied to its tools, so new tools mean a new widget. The label is kept in the item
  // for that reason.
  void SetTools(SizedDrawingTools* tools) override { widget_.reset(createGrLED(label_, tools)); }
  // While pressed the lamp shows the state a release on it would give.
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    if (widget_.isSet()) widget_->Draw(hdc, x, y, pressed_ ? grToggled(pressValue_) : value_, focus, selected);
  }
  bool OnMouseDown(int x, int y, unsigned) override {
    if (!widget_.isSet() || !widget_->HitLamp(x, y)) return false;
    // The press state must be complete before Notify, since the owner is called synchronously and
    // may redraw at once.
    pressValue_ = value_;
    pressed_ = true;
    Notify(kGrEvChanging);
    return true;
  }
  void OnMouseUp(int x, int y) override {
    if (pressed_) {
      if (widget_->HitLamp(x, y)) {
        // The value is stored before the commit is reported, because the owner reads it with
        // GetValue in response.
        value_ = grToggled(pressValue_);
        Notify(kGrEvCommit);
      } else {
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

// Unlike the larger lamp, this one keeps no press state for its value; only the close box waits
// for the release.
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
    // The assignment also returns true, which asks the owner to send the release that completes
    // the click.
    if (widget_->HitCloseBox(x, y)) return closePressed_ = true;
    return false;
  }
  void OnMouseUp(int x, int y) override {
    if (closePressed_ && widget_.isSet() && widget_->HitCloseBox(x, y)) {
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

// Works like a push button: it activates when press and release both fall within its bounds, or on
// Enter.
class GrItemLink final : public GrPointItemBase<GrLink> {
 public:
  GrItemLink(const char* text, int id, GrItemParent* owner) : GrPointItemBase(id, owner, 0) {
    copyString(text_, text, sizeof text_);
  }
  int GetKind() override { return kGrKindLink; }
  void SetTools(SizedDrawingTools* tools) override {
    widget_.reset(createGrLink(face_, colorIndex_, text_, tools));
  }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    if (widget_.isSet()) widget_->Draw(hdc, x, y, focus, selected);
  }
  // The link holds no value.
  bool SetValue(float) override { return false; }
  float GetValue() override { return 0; }
  bool OnMouseDown(int x, int y, unsigned) override {
    // A press outside still returns true, but it leaves pressed_ false, so its release does
    // nothing. The right and lower edges are exclusive: at width 100, x from 0 to 99 counts as
    // inside.
    pressed_ = Within(x, y);
    return true;
  }
  void OnMouseUp(int x, int y) override {
    if (pressed_ && Within(x, y)) Notify(kGrEvLink);
    pressed_ = false;
  }
  bool OnMouseHover(int x, int y) override { return widget_.isSet() && widget_->UpdateHover(x, y); }
  bool OnChar(char c) override {
    if (c != kGrCharEnter) return false;
    Notify(kGrEvLink);
    return true;
  }

 private:
  // Left of or above the link is outside it as much as right of or below it.
  bool Within(int x, int y) { return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight(); }

  // Nothing in this class changes the colour or the typeface, so a rebuilt widget looks the same.
  int colorIndex_ = 5;
  bool pressed_ = false;
  char text_[kTextSize] = {};
  char face_[kTextSize] = "Times New Roman";
};

// Shows a number and edits it from the keyboard. Typed characters go into entry_, which Draw also
// passes on, so an unfinished entry and the stored value reach the drawing together. The value
// starts as missing, not as 0.
class GrItemNumeric final : public GrHoverPointItem<GrNumeric> {
 public:
  GrItemNumeric(const char* label, GrItemFmt* fmt, int id, GrItemParent* owner)
      : GrHoverPointItem(id, owner, kGrMissingValue), fmt_(fmt) {
    copyString(label_, label, sizeof label_);
  }
  int GetKind() override { return kGrKindNumeric; }
  void SetTools(SizedDrawingTools* tools) override {
    widget_.reset(createGrNumeric(fmt_->GetUnit(), label_, tools));
  }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    DrawValue(hdc, x, y, value_, entry_, fmt_, focus, selected);
  }
  bool InHoverArea(int x, int y) override { return widget_->HitLabel(x, y); }
  bool OnChar(char c) override { return TypeB(entry_, c); }
  bool OnKey(int key) override { return StepKey(fmt_, key); }

 private:
  NumEntry entry_;
  // Kept as a pointer and never deleted here, so the format must outlive the item; drawing, key
  // steps and SetTools use it.
  GrItemFmt* fmt_;
  char label_[kTextSize] = {};
};

}  // namespace

// The format parameter is unnamed because a lamp shows a state, not a formatted number.
GrPointItem* createGrItemLed(SizedDrawingTools* tools, const char* label, GrItemFmt*, int id, GrItemParent* owner) {
  return grMakeItem<GrItemLed>(tools, label, id, owner);
}

GrPointItem* createGrItemLedSmall(SizedDrawingTools* tools, const char* label, GrItemFmt*, int id,
                                  GrItemParent* owner) {
  return grMakeItem<GrItemLedSmall>(tools, label, id, owner);
}

GrPointItem* createGrItemLink(SizedDrawingTools* tools, const char* linkText, int id, GrItemParent* owner) {
  return grMakeItem<GrItemLink>(tools, linkText, id, owner);
}

GrPointItem* createGrItemNumeric(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id,
                                 GrItemParent* owner) {
  // A null format is refused here because SetTools reads the unit from it without a check.
  return fmt != nullptr ? grMakeItem<GrItemNumeric>(tools, label, fmt, id, owner) : nullptr;
}
