// The dialog-level wrappers: the menu (id -1) and the dialog's own scroll
// bars (ids -2 and -3).
#pragma once

#include "forms_src/appsetitem.h"
#include "platform/ui/uiwindow.h"

class Formintl;

// The dialog's menu (id -1): items addressed by command id.
class FrmMenuType : public NullSetItem {
 public:
  explicit FrmMenuType(platform::ui::UiWindow* window) : window_(window) {}
  void SetText(const char* text, int itemId) override;
  void SetNum(int checked, int itemId) override;
  void Enable(bool on, int itemId) override;
  void Delete(int itemId) override;

 private:
  platform::ui::UiWindow* window_;
};

// The dialog's own scroll bars (ids -2 vertical, -3 horizontal).
class FrmDlgScrlType : public NullSetItem {
 public:
  FrmDlgScrlType(Formintl* form, int id) : form_(form), id_(id) {}
  void SetNum(int position, int) override;
  // A scroll request on the bar: reported as newselect (id, position,
  // renumbered request).
  void Scroll(platform::ui::ScrollRequest request, int position);
  int Id() const { return id_; }

 private:
  Formintl* form_;
  int id_;
};

