// The page link item: a click released on it or Enter activates it.
#include "Graphics/items/grpointitem_base.h"
#include "Graphics/grpointitems.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "qvtoolslib/textutil.h"

namespace {


class GrItemLink final : public GrPointItemBase<GrLink> {
 public:
  GrItemLink(const char* text, int id, GrItemParent* owner) : GrPointItemBase(id, owner, 0) {
    copyString(text_, text, sizeof text_);
  }
  int GetKind() override { return kGrKindLink; }
  void SetTools(SizedDrawingTools* tools) override { widget_.reset(createGrLink(face_, colorIndex_, text_, tools)); }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    if (widget_.isSet()) widget_->Draw(hdc, x, y, focus, selected);
  }
  // The link holds no value.
  bool SetValue(float) override { return false; }
  float GetValue() override { return 0; }
  bool OnMouseDown(int x, int y, unsigned) override {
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

  int colorIndex_ = 5;
  bool pressed_ = false;
  char text_[kTextSize] = {};
  char face_[kTextSize] = "Times New Roman";
};

}  // namespace

GrPointItem* createGrItemLink(SizedDrawingTools* tools, const char* linkText, int id, GrItemParent* owner) {
  return grMakeItem<GrItemLink>(tools, linkText, id, owner);
}
