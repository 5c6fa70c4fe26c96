// What the point items share: the owner and id they report to, the value,
// the two ways typed numbers reach the value, the arrow steps and the toggle.
#pragma once

#include "Graphics/widgets/grhover.h"
#include "Graphics/gritem.h"
#include "Graphics/widgets/gritem_widget.h"
#include "Graphics/itemfmt/gritemfmt.h"
#include "Graphics/itemfmt/numentry.h"

constexpr float kGrMissingValue = -1e37f;
constexpr char kGrCharEnter = '\r';

// The LED toggle: 1 only from exactly 0; the missing value and NaN give 0.
inline float grToggled(float v) { return v == 0 ? 1.0f : 0.0f; }

// The longest text a point item keeps, with its terminating zero.
constexpr int kTextSize = 256;

template <class Widget>
class GrPointItemBase : public GrWidgetItem<GrPointItem, Widget> {
 public:
  bool SetValue(float v) override {
    const bool changed = !(v == value_);
    value_ = v;
    return changed;
  }
  float GetValue() override { return value_; }

 protected:
  GrPointItemBase(int id, GrItemParent* owner, float value) : id_(id), owner_(owner), value_(value) {}
  void Notify(int event) {
    if (owner_ != nullptr) owner_->Notify(id_, event);
  }
  // Typing variant A (bar graph): the cancel character reports only a
  // cancelled entry; Enter with the value already held reports event 1.
  bool TypeA(NumEntry& entry, char c) {
    if (c == '\0') {
      if (!entry.Reset()) return false;
      Notify(kGrEvChanging);
      return true;
    }
    if (!entry.OnChar(c)) {
      Notify(kGrEvChanging);
      return true;
    }
    if (entry.value == value_) {
      Notify(kGrEvChanging);
      return false;
    }
    return Commit(entry.value);
  }
  // Typing variant B (QV bar graphs, numeric): the cancel character reports
  // event 0 and then counts as an ignored character; Enter with the value
  // already held reports nothing.
  bool TypeB(NumEntry& entry, char c) {
    if (c == '\0') {
      entry.Reset();
      Notify(kGrEvLook);
    }
    if (!entry.OnChar(c)) {
      Notify(kGrEvChanging);
      return true;
    }
    if (entry.value == value_) return false;
    return Commit(entry.value);
  }
  bool Commit(float v) {
    value_ = v;
    Notify(kGrEvCommit);
    Notify(kGrEvChanging);
    return true;
  }
  // Up and down arrows step the value by one last decimal, not limited.
  bool StepKey(const GrItemFmt* fmt, int key) {
    if (key == kVkUp) {
      value_ = fmt->StepUp(value_);
    } else if (key == kVkDown) {
      value_ = fmt->StepDown(value_);
    } else {
      return false;
    }
    Notify(kGrEvCommit);
    return true;
  }
  // The value widgets show the entry while one is typed, else the value formatted.
  void DrawValue(GdiDC* hdc, int x, int y, float shown, NumEntry& entry, const GrItemFmt* fmt, bool focus,
                 bool selected) {
    if (!widget_.isSet()) return;
    char text[256];
    const char* t = entry.editing ? entry.Text() : fmt->Format(text, sizeof text, shown, false);
    widget_->Draw(hdc, x, y, fmt->ToFraction(shown), t, focus, selected);
  }
  // A box press ends only with a release inside its own box; close comes first.
  void ReleaseBoxes(bool& closePressed, bool inClose, bool& sizePressed, bool inSize, int sizeEvent) {
    if (closePressed && inClose) {
      closePressed = false;
      Notify(kGrEvClose);
    } else if (sizePressed && inSize) {
      sizePressed = false;
      Notify(sizeEvent);
    }
  }
  // The LED toggle by Enter or an arrow key.
  bool Toggle() {
    value_ = grToggled(value_);
    Notify(kGrEvCommit);
    return true;
  }
  bool ToggleOnChar(char c) { return c == kGrCharEnter && Toggle(); }
  bool ToggleOnKey(int key) { return (key == kVkUp || key == kVkDown) && Toggle(); }

  using GrWidgetItem<GrPointItem, Widget>::widget_;
  int id_;
  GrItemParent* owner_;
  float value_;
};

// A point item with the hover-and-info timing over its widget's hover area.
template <class Widget>
class GrHoverPointItem : public GrPointItemBase<Widget> {
 public:
  bool OnMouseHover(int x, int y) override {
    hover_.OnHover(this->widget_.isSet() && InHoverArea(x, y), this->owner_, this->id_);
    return false;
  }
  void OnTimer() override { hover_.OnTimer(this->owner_, this->id_); }
  bool IsInfoShown() override { return hover_.IsInfoShown(); }
  bool OnMouseLeave() override {
    hover_.OnLeave(this->owner_, this->id_);
    return false;
  }

 protected:
  using GrPointItemBase<Widget>::GrPointItemBase;
  virtual bool InHoverArea(int x, int y) = 0;

 private:
  GrHover hover_;
};
