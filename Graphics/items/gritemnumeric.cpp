// The numeric item: typed values and arrow steps, hover information.
#include "Graphics/items/grpointitem_base.h"
#include "Graphics/grpointitems.h"
#include "Graphics/widgets/grpointwidgets.h"
#include "qvtoolslib/textutil.h"

namespace {


// The pointer does not edit this item; it only matters for the hover area over the label. Typed
// characters go through TypeB with entry_, arrow steps through StepKey, and DrawValue receives
// both value_ and entry_.
class GrItemNumeric final : public GrHoverPointItem<GrNumeric> {
 public:
  GrItemNumeric(const char* label, GrItemFmt* fmt, int id, GrItemParent* owner)
      : GrHoverPointItem(id, owner, kGrMissingValue), fmt_(fmt) {
    copyString(label_, label, sizeof label_);
  }
  int GetKind() override { return kGrKindNumeric; }
  // Unit and label are handed over at creation, so new tools mean a new widget.
  void SetTools(SizedDrawingTools* tools) override { widget_.reset(createGrNumeric(fmt_->GetUnit(), label_, tools)); }
  void Draw(GdiDC* hdc, int x, int y, bool focus, bool selected) override {
    DrawValue(hdc, x, y, value_, entry_, fmt_, focus, selected);
  }
  bool InHoverArea(int x, int y) override { return widget_->HitLabel(x, y); }
  bool OnChar(char c) override { return TypeB(entry_, c); }
  bool OnKey(int key) override { return StepKey(fmt_, key); }

 private:
  NumEntry entry_;
  GrItemFmt* fmt_;
  char label_[kTextSize] = {};
};

}  // namespace

GrPointItem* createGrItemNumeric(SizedDrawingTools* tools, const char* label, GrItemFmt* fmt, int id,
                                 GrItemParent* owner) {
  // SetTools, DrawValue and StepKey rely on fmt_, so no item is made without a format.
  return fmt != nullptr ? grMakeItem<GrItemNumeric>(tools, label, fmt, id, owner) : nullptr;
}
