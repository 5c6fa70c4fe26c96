// Tab controls: tabs with texts from the definition and a child dialog per
// page, shown when its tab is chosen.
#pragma once

#include <QPointer>
#include <QRect>
#include <vector>

#include "forms_src/form_item.h"

class QTabBar;

class FrmTabType : public FrmItemType {
 public:
  static constexpr int kMaxPages = 25;
  FrmTabType(Formintl* form, platform::ui::UiControl* control, const ItemDef* def);
  static QWidget* Make(platform::ui::UiControl& c, const platform::DialogControl& d, QWidget* parent);

  void Command(platform::ui::Notice notice, int param) override;
  void Select(int ix) override;
  void SetText(const char* text, int ix) override;
  void Delete(int ix) override;

  // The display area in dialog client coordinates.
  QRect DisplayArea() const { return display_; }
  std::vector<QWidget*> Pages() const;
  int CurrentPage() const { return current_; }

 private:
  QTabBar* bar() const;
  void activate(int page);

  std::vector<QPointer<platform::ui::UiWindow>> pages_;
  QRect display_;
  int current_ = 0;
};
