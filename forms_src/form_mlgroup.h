// Multi-line groups: a group box that gathers the edits and the scroll bar
// drawn inside it.
#pragma once

#include <vector>

#include "forms_src/form_item.h"

// A group box that collects the edit controls and the scroll bar inside it.
class MultiLineGroup {
 public:
  virtual ~MultiLineGroup() = default;
  virtual void NewLength(int lines) = 0;
};

class FrmMultiLineGroupType : public FrmItemType, public MultiLineGroup {
 public:
  static constexpr int kMaxEdits = 10;
  using FrmItemType::FrmItemType;
  void AfterBind() override;
  void NewLength(int) override {}
  int EditCount() const { return static_cast<int>(edits_.size()); }
  platform::ui::UiControl* ScrollBarControl() const { return bar_; }

 private:
  std::vector<platform::ui::UiControl*> edits_;
  platform::ui::UiControl* bar_ = nullptr;
};
