/*
 * Wraps the text, graph, arrow and tool-tip widgets as items of the canvas. An item stores its
 * creation arguments, and SetTools builds the widget from them, so the same item can be rebuilt
 * for another window size. Draw and the mouse calls go on to the current widget and do nothing
 * while there is none. The factories at the end hand the tools and arguments to grMakeItem.
 */
#include "Graphics/grtextitems.h"

#include "Graphics/items/grgraph.h"
#include "Graphics/widgets/gritem_widget.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "Graphics/items/grtext.h"
#include "qvtoolslib/textutil.h"

namespace {

// 256 bytes hold 255 characters and the terminator, the same length to which the bubble widget
// cuts its text.
constexpr int kTextItemSize = 256;
constexpr int kArrowSize = 1500;

class GrItemText final : public GrWidgetItem<GrItem, GrText> {
 public:
  GrItemText(const char* face, int colorIndex, const char* text, int style, bool runtime)
      : colorIndex_(colorIndex), style_(style), runtime_(runtime) {
    copyString(face_, face, sizeof face_);
    copyString(text_, text, sizeof text_);
  }
  // The style is part of the kind, so style 1 reports kGrKindText + 1. The style is not limited
  // here, so a new value also means a new kind number.
  int GetKind() override { return kGrKindText + style_; }
  void SetTools(SizedDrawingTools* tools) override {
    // The frame is requested only outside runtime. The new widget is built before reset lets go of
    // the old one, and a failed creation leaves the item without a widget.
    widget_.reset(createGrText(face_, colorIndex_, text_, tools, style_, !runtime_));
  }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    if (widget_.isSet()) widget_->Draw(hdc, x, y, focus, selected);
  }

 private:
  char face_[kTextItemSize] = {};
  int colorIndex_;
  char text_[kTextItemSize] = {};
  int style_;
  bool runtime_;
};

class GrItemGraph final : public GrWidgetItem<GrItem, GrGraph> {
 public:
  GrItemGraph(int w, int h) : wantedW_(w), wantedH_(h) {}
  int GetKind() override { return kGrKindGraph; }
  // Always the created size: a drag's size is the page editor's to keep.
  void SetTools(SizedDrawingTools* tools) override { widget_.reset(createGrGraph(wantedW_, wantedH_, tools)); }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    // Fixed arguments stand in for the value and its text, so the picture does not depend on any
    // data.
    if (widget_.isSet()) widget_->Draw(hdc, x, y, 0, "", focus, selected);
  }
  bool OnMouseDown(int x, int y, unsigned) override { return widget_.isSet() && widget_->HitResize(x, y); }
  // The bottom-right corner follows the pointer.
  void OnMouseMove(int x, int y) override {
    // Nothing remembers whether OnMouseDown hit the resize spot, so every move resizes; the caller
    // has to send moves only during an accepted drag. wantedW_ and wantedH_ stay as they were.
    if (widget_.isSet()) widget_->Resize(x, y);
  }

 private:
  int wantedW_, wantedH_;
};

class GrItemArrow final : public GrWidgetItem<GrItem, GrArrow> {
 public:
  GrItemArrow(const char* label, bool atTip, int direction, int style, bool headOnly)
      : style_(style), direction_(direction), atTip_(atTip), headOnly_(headOnly) {
    copyString(label_, label, sizeof label_);
  }
  int GetKind() override { return kGrKindArrow; }
  void SetTools(SizedDrawingTools* tools) override {
    // The label is read from the item's own array, so a later SetTools does not need the creator's
    // string.
    widget_.reset(createGrArrow(label_, atTip_, direction_, style_, headOnly_, tools, kArrowSize));
  }
  void Draw(GdiDC* hdc, int x, int y, bool, bool) override {
    if (widget_.isSet()) widget_->Draw(hdc, x, y, 0);
  }

 private:
  int style_;
  int direction_;
  bool atTip_;
  char label_[kTextItemSize] = {};
  bool headOnly_;
};

// Two bubbles of one text: pointing up for the focus item, down otherwise.
class GrItemQVToolTip final : public GrWidgetItem<GrItem, GrToolTip> {
 public:
  explicit GrItemQVToolTip(const char* text) { copyString(text_, text, sizeof text_); }
  int GetKind() override { return kGrKindToolTip; }
  void SetTools(SizedDrawingTools* tools) override {
    // No target context is at hand here, so the memory context does the measuring. Both bubbles
    // come out equally large, because the direction affects only the pointer, and a change of
    // focus does not change the item's size.
    widget_.reset(createGrToolTip(text_, false, tools, tools->GetMemDC()));
    down_.reset(createGrToolTip(text_, true, tools, tools->GetMemDC()));
    // Dropping widget_ as well makes an empty widget_ mean that one of the two bubbles could not
    // be made.
    if (down_.isEmpty()) widget_.reset();
  }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool) override {
    GrToolTip* tip = focus ? widget_.get() : down_.get();
    if (tip != nullptr) tip->Draw(hdc, x, y);
  }

 private:
  CountedPtr<GrToolTip> down_;  // widget_ is the up-pointing one
  char text_[kTextItemSize] = {};
};

}  // namespace

GrItem* createGrItemText(SizedDrawingTools* tools, const char* face, int colorIndex, const char* text, int style,
                         bool runtime) {
  // colorIndex and style are both int, so swapping them would compile; keep the constructor's
  // order.
  return grMakeItem<GrItemText>(tools, face, colorIndex, text, style, runtime);
}

GrItem* createGrItemGraph(SizedDrawingTools* tools, int wantedWidth, int wantedHeight) {
  return grMakeItem<GrItemGraph>(tools, wantedWidth, wantedHeight);
}

GrItem* createGrItemArrow(SizedDrawingTools* tools, const char* label, bool atTip, int direction, int style,
                          bool headOnly) {
  // direction and style are neighbouring ints here too, and the constructor stores them in the
  // opposite order to its parameters.
  return grMakeItem<GrItemArrow>(tools, label, atTip, direction, style, headOnly);
}

GrItem* createGrItemQVToolTip(SizedDrawingTools* tools, const char* text) {
  return grMakeItem<GrItemQVToolTip>(tools, text);
}
