// Tab controls over a tab bar; the pages are child dialogs placed in the
// control's display area.
#include "forms_src/form_tab.h"

#include <QSignalBlocker>
#include <QTabBar>

#include "forms_src/form.h"
#include "forms_src/formintl.h"
#include "platform/ui/ansitext.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::UiControl;
using platform::ui::UiWindow;

// Fills a tab bar from its definition, opens the child dialogs that serve as pages and swaps them
// as tabs change. A change made in the bar arrives through Command and one made by code through
// Select; both end in activate, which hides the old page, shows the new one and reports the choice
// to the form. Tabs and pages are matched by index. Code that changes the bar blocks its signals
// first, so that the change does not come back as a TabChange notice.
FrmTabType::FrmTabType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  QTabBar* b = bar();
  if (b == nullptr) return;
  QSignalBlocker block(b);
  b->setDrawBase(true);
  if (def == nullptr || !def->IsKind(kTabItemDef)) return;
  auto* d = static_cast<const TabItemDef*>(def);
  if (d->texts != nullptr) {
    std::string cur;
    for (const char* p = d->texts;; ++p) {
      // Texts are separated by tab characters; the closing zero ends the last text and is handled
      // in the same branch, so that text gets its tab too.
      if (*p == '\t' || *p == 0) {
        b->addTab(platform::ansiToQString(cur));
        cur.clear();
        if (*p == 0) break;
      } else {
        cur += *p;
      }
    }
  }
  // The display area: the control's rectangle below its tabs.
  QRect r = widget()->geometry();
  // Read after the tabs were added, since the bar computes its hint from them.
  int tabs = b->sizeHint().height();
  // A 200 by 150 control at (10, 10) with tabs 24 high gives a display area at (12, 36) of 196 by
  // 122.
  display_ = QRect(r.left() + 2, r.top() + tabs + 2, std::max(0, r.width() - 4), std::max(0, r.height() - tabs - 4));
  for (const int* id = d->pages; id != nullptr && *id != 0 && pages_.size() < kMaxPages; ++id) {
    UiWindow* page = form->ShowChildDialog(*id);
    if (page == nullptr) continue;
    page->setGeometry(display_);
    // Pages lie over the control's lower part, so that the tab bar never
    // takes their clicks.
    page->raise();
    // The first page is shown; the others stay as their templates say.
    bool visible = pages_.empty() || (page->dialogTemplate().style & platform::ui::kWsVisible) != 0;
    page->setVisible(visible);
    // The QPointer turns null when the page window is destroyed, hence the null tests in activate.
    pages_.emplace_back(page);
  }
}

QWidget* FrmTabType::Make(UiControl& c, const platform::DialogControl&, QWidget* parent) {
  auto* b = new QTabBar(parent);
  reportNotice(c, b, &QTabBar::currentChanged, Notice::TabChange);
  return b;
}

QTabBar* FrmTabType::bar() const { return qobject_cast<QTabBar*>(widget()); }

std::vector<QWidget*> FrmTabType::Pages() const {
  std::vector<QWidget*> out;
  for (const auto& p : pages_) out.push_back(p.data());
  return out;
}

void FrmTabType::activate(int page) {
  auto alive = aliveToken();
  // The focused control reports its change before the page goes.
  if (UiWindow* w = control_->window) w->bounceFocus();
  if (!*alive) return;
  if (!pages_.empty() && page != current_) {
    // Both indexes are checked because there can be more tabs than pages; a page of -1 hides the
    // old page and shows none.
    if (current_ >= 0 && current_ < static_cast<int>(pages_.size()) && pages_[current_]) pages_[current_]->hide();
    if (page >= 0 && page < static_cast<int>(pages_.size()) && pages_[page]) pages_[page]->show();
    current_ = page;
  }
  form().newselect(ItemId(), page, 1);
}

void FrmTabType::Command(Notice notice, int) {
  if (notice == Notice::TabChange && bar() != nullptr) activate(bar()->currentIndex());
}

void FrmTabType::Select(int ix) {
  QTabBar* b = bar();
  if (b == nullptr) return;
  if (ix == -1) ix = std::max(0, b->count() - 1);
  // Choosing the tab that is already current does nothing, so the form gets no repeated report.
  if (ix < 0 || ix >= b->count() || ix == b->currentIndex()) return;
  {
    QSignalBlocker block(b);
    b->setCurrentIndex(ix);
  }
  // Called directly because the blocked signal will not do it.
  activate(ix);
}

void FrmTabType::SetText(const char* text, int ix) {
  QTabBar* b = bar();
  if (b == nullptr) return;
  // With three tabs, -1 renames tab 2 and -2 becomes 3, which appends a tab. On an empty bar -1
  // stays negative and is dropped below.
  if (ix == -1) ix = b->count() - 1;
  if (ix == -2) ix = b->count();
  if (ix < 0 || ix > b->count()) return;
  // The first tab inserted into an empty bar becomes current, which would otherwise emit
  // currentChanged.
  QSignalBlocker block(b);
  QString t = platform::ansiToQString(text);
  if (ix == b->count()) {
    b->insertTab(ix, t);
  } else {
    b->setTabText(ix, t);
  }
}

void FrmTabType::Delete(int ix) {
  QTabBar* b = bar();
  if (b == nullptr) return;
  auto alive = aliveToken();
  // A negative index removes every tab, after one report that the current tab is deselected.
  if (ix < 0) {
    form().newselect(ItemId(), b->currentIndex(), 0);
    if (!*alive) return;
    QSignalBlocker block(b);
    while (b->count() > 0) b->removeTab(0);
    return;
  }
  if (ix >= b->count()) return;
  if (ix == b->currentIndex()) {
    form().newselect(ItemId(), ix, 0);
    if (!*alive) return;
  }
  // Removing the current tab makes Qt choose another one; the blocker keeps that choice from
  // reaching activate.
  QSignalBlocker block(b);
  b->removeTab(ix);
}
