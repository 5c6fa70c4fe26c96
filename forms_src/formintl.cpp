#include "forms_src/formintl.h"

#include <algorithm>

#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/form_item.h"
#include "forms_src/form_kinds.h"
#include "forms_src/form_menu.h"
#include "platform/ui/ansitext.h"
#include "platform/ui/uistyles.h"

using platform::ui::DialogKey;
using platform::ui::Notice;
using platform::ui::ScrollRequest;
using platform::ui::UiControl;
using platform::ui::UiWindow;

namespace {
const ItemDef* const kNoDefs[] = {nullptr};

FrmItemType* wrapperOf(const UiControl& c) { return static_cast<FrmItemType*>(c.user); }

// Forms are made on the user-interface thread only.
uint64_t nextFormSerial() {
  static uint64_t last = 0;
  return ++last;
}
}  // namespace

Formintl::Formintl(Form* owner, int templateId, const ItemDef* const* defs, Formintl* parent, bool ownerFlag,
                   bool minimised)
    : templateId_(templateId), serial_(nextFormSerial()), defs_(defs ? defs : kNoDefs), owner_(owner), parent_(parent) {
  platform::DialogTemplate tpl;
  // A template that cannot be had leaves the form without a window; such a
  // form is not listed, so it cannot keep the program running unseen.
  if (!loadDialogTemplate(templateId, tpl)) return;
  platform::MenuTemplate menu;
  bool withMenu = tpl.menuId != 0 && loadMenuTemplate(tpl.menuId, menu);
  UiWindow* parentWindow = ownerFlag && parent != nullptr ? parent->Window() : nullptr;
  UiWindow* w = UiWindow::create(tpl, withMenu ? &menu : nullptr, parentWindow, this);
  if (minimised) w->showMinimized();
  if (w->hasMenu()) menu_ = new FrmMenuType(w);
  vscroll_ = new FrmDlgScrlType(this, kFormVScrollId);
  hscroll_ = new FrmDlgScrlType(this, kFormHScrollId);
  loadFirstAccelerators(accel_);
  w->startTimer50();
  theFormApp.Add(this);
}

Formintl::~Formintl() {
  *alive_ = false;
  postTarget_ = nullptr;
  theFormApp.ForgetFlag(&open_);
  // A form destroyed without being closed must not stay listed.
  if (theFormApp.Contains(this)) {
    theFormApp.Remove(this);
    theFormApp.CheckLoops();
  }
  dropWrappers();
  delete menu_;
  delete vscroll_;
  delete hscroll_;
  if (!window_.isNull()) {
    window_->captureMouse(false);
    window_->setHandler(nullptr);
    window_->destroyLater();
  }
}

void Formintl::dropWrappers() {
  // Newest first: a section's cells go before the section they refer to.
  std::vector<FrmItemType*> all;
  all.swap(wrappers_);
  byId_.Clear();
  for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

FrmItemType* Formintl::Bind(UiControl* c) {
  const ItemDef* def = findItemDef(c->id, defs_);
  FrmItemType* item = newFrmItem(this, c, def);
  item->StoreRect();
  item->SetOption(def != nullptr ? def->Option() : 0);
  item->SetBindSeq(++bindSeq_);
  wrappers_.push_back(item);
  byId_.Add(item, item->ItemId(), item->BindSeq());
  return item;
}

void Formintl::Rekey(FrmItemType* w, int oldId) {
  int before = byId_.Count();
  byId_.Remove(w, oldId);
  if (byId_.Count() != before) byId_.Add(w, w->ItemId(), w->BindSeq());  // only a bound wrapper
}

void Formintl::Unbind(FrmItemType* w) {
  for (auto it = wrappers_.begin(); it != wrappers_.end(); ++it) {
    if (*it != w) continue;
    wrappers_.erase(it);
    byId_.Remove(w, w->ItemId());
    delete w;
    return;
  }
}

std::vector<FrmItemType*> Formintl::Wrappers() const { return wrappers_; }

AppSetItem* Formintl::Item(int id) {
  if (id == 0 || id == templateId_) return this;
  if (id == kFormMenuId) return menu_;
  if (id == kFormVScrollId) return vscroll_;
  if (id == kFormHScrollId) return hscroll_;
  return Wrapper(id);
}

FrmItemType* Formintl::Wrapper(int id) { return byId_.Find(id); }

void Formintl::Close() {
  auto alive = alive_;
  theFormApp.CloseChildren(this);
  if (!*alive) return;
  owner_->closing();
  if (!*alive) return;
  theFormApp.Remove(this);
  open_ = 0;
  theFormApp.CheckLoops();
}

void Formintl::uiInitDialog(UiWindow& w) {
  if (window_.isNull()) {
    window_ = &w;
    postTarget_ = &w;
  }
  windowWidth_ = w.width();
  windowHeight_ = w.height();
  w.clientRect(clientWidth_, clientHeight_);
  QPoint origin = w.client()->mapToGlobal(QPoint(0, 0));
  originX_ = origin.x();
  originY_ = origin.y();
  const ItemDef* def = findItemDef(templateId_, defs_);
  if (def != nullptr && def->IsKind(kFormItemDef)) {
    auto* f = static_cast<const FormItemDef*>(def);
    if (f->bigIcon > 0) bigIcon_ = f->bigIcon;
    if (f->smallIcon > 0) smallIcon_ = f->smallIcon;
    // One window icon here: the small one where given, else the big one.
    QIcon icon = loadIconResource(smallIcon_ > 0 ? smallIcon_ : bigIcon_);
    if (!icon.isNull()) w.setWindowIcon(icon);
    option_ = f->Option();
  }
  bindControls(w);
  // A form can grow but never shrink below its template size.
  if (!w.isChildDialog()) w.setMinimumSize(w.size());
}

void Formintl::bindControls(UiWindow& w) {
  for (UiControl* c : w.controls()) Bind(c);
  // Wrappers that gather other controls (scroll sections, multi-line
  // groups) do so once every control has its wrapper.
  std::vector<FrmItemType*> bound = wrappers_;
  for (FrmItemType* item : bound) {
    // A section drops the wrappers of its template controls on the way.
    if (std::find(wrappers_.begin(), wrappers_.end(), item) != wrappers_.end()) item->AfterBind();
  }
}

void Formintl::uiCommand(UiControl& from, Notice notice) {
  if (FrmItemType* w = wrapperOf(from)) w->Command(notice, from.id);
}

void Formintl::uiMenuCommand(int commandId) { menuCommand(commandId); }

void Formintl::menuCommand(int id) {
  if (menu_ == nullptr || window_.isNull()) return;
  auto alive = alive_;
  // The focused control reports a pending change before the command runs.
  window_->bounceFocus();
  if (!*alive) return;
  owner_->Action(id);
}

void Formintl::uiScroll(UiControl& from, ScrollRequest request, int position) {
  if (FrmItemType* w = wrapperOf(from)) w->Scroll(request, position);
}

void Formintl::uiFocus(UiControl& control, bool gained) {
  if (FrmItemType* w = wrapperOf(control)) w->FocusChanged(gained);
}

void Formintl::uiDialogScroll(bool vertical, ScrollRequest request, int position) {
  FrmDlgScrlType* bar = vertical ? vscroll_ : hscroll_;
  if (bar != nullptr) bar->Scroll(request, position);
}

void Formintl::uiTimer() { owner_->timer(); }

void Formintl::uiUserMessage(intptr_t wparam, intptr_t lparam) { owner_->usermsg(wparam, lparam); }

void Formintl::uiResized(int cw, int ch) {
  if (window_.isNull() || window_->isMinimized()) return;
  if (cw == clientWidth_ && ch == clientHeight_) return;
  relayout(cw - clientWidth_, ch - clientHeight_);
  clientWidth_ = cw;
  clientHeight_ = ch;
  owner_->sized();
}

void Formintl::relayout(int dx, int dy) {
  for (FrmItemType* w : wrappers_) w->FormResized(dx, dy);
  // Sub-forms placed in this form follow by their own option word.
  for (UiWindow* child : window_->childDialogs()) {
    auto* sub = dynamic_cast<Formintl*>(child->handler());
    if (sub == nullptr) continue;
    child->setGeometry(followResize(child->geometry(), sub->Option(), dx, dy));
  }
}

bool Formintl::uiDialogKey(DialogKey key, UiControl*) { return HandleDialogKey(key); }

void Formintl::uiCloseRequest() {
  if (window_.isNull()) return;
  Command(kIdCancel, window_->control(kIdCancel), false);
}

UiWindow* Formintl::ShowChildDialog(int templateId) {
  platform::DialogTemplate tpl;
  if (window_.isNull() || !loadDialogTemplate(templateId, tpl)) return nullptr;
  tpl.style = (tpl.style & ~platform::ui::kWsPopup) | platform::ui::kWsChild;
  // Nothing of the nested dialog is bound, so its events have no receiver.
  return UiWindow::create(tpl, nullptr, window_.data(), nullptr);
}

void Formintl::BeginDrag(int x, int y, int value1, int value2) {
  if (window_.isNull()) return;
  (void)x;
  (void)y;
  dragValue1_ = value1;
  dragValue2_ = value2;
  window_->captureMouse(true);
  dragActive_ = true;
  dropTarget_ = nullptr;
}

void Formintl::uiMouse(platform::ui::MouseKind kind, int x, int y) {
  if (!dragActive_ || window_.isNull()) return;
  UiControl* under = window_->controlAt(x, y);
  FrmItemType* target = under != nullptr ? wrapperOf(*under) : nullptr;
  if (kind == platform::ui::MouseKind::Move) {
    if (dropTarget_ != nullptr && dropTarget_ != target) {
      dropTarget_->DragLeave();
      dropTarget_ = nullptr;
    }
    if (target != nullptr && target->DragOver(x, y, dragValue1_, dragValue2_)) dropTarget_ = target;
    return;
  }
  window_->captureMouse(false);
  dragActive_ = false;
  FrmItemType* remembered = dropTarget_;
  dropTarget_ = nullptr;
  auto alive = alive_;
  if (remembered != nullptr && remembered != target) remembered->DragLeave();
  if (*alive && target != nullptr) target->Drop(x, y, dragValue1_, dragValue2_);
}

void Formintl::uiDestroyed() {
  postTarget_ = nullptr;
  dragActive_ = false;
  dropTarget_ = nullptr;
  dropWrappers();
  delete menu_;
  menu_ = nullptr;
  window_ = nullptr;
}

bool Formintl::HandleDialogKey(platform::ui::DialogKey key) {
  if (window_.isNull()) return false;
  UiControl* focused = window_->focusedControl();
  // A hosted control takes Enter and Escape itself.
  ControlKind kind = focused != nullptr ? controlKindOf(*focused) : ControlKind::Plain;
  if (kind == ControlKind::CustomControl) return false;
  if (key == DialogKey::Escape) return EscapeKey();
  if (kind == ControlKind::Edit && (focused->style & platform::ui::kEsMultiLine) &&
      (focused->style & platform::ui::kEsWantReturn)) {
    return false;  // a multi-line edit that takes Return keeps it
  }
  if (kind == ControlKind::PushButton) {
    Command(focused->id, focused, false);  // Enter presses the focused button
    return true;
  }
  int defId = kIdOk;
  for (UiControl* c : window_->controls()) {
    if (controlKindOf(*c) == ControlKind::PushButton && (c->style & 0xF) == platform::ui::kBsDefPushButton) {
      defId = c->id;
      break;
    }
  }
  Command(defId, window_->control(defId), true);
  return true;
}

bool Formintl::EscapeKey() {
  if (window_.isNull()) return false;
  // A sub-form has no Cancel of its own: the top-level form around it has.
  auto* top = dynamic_cast<UiWindow*>(window_->window());
  auto* dialog = top != nullptr ? dynamic_cast<Formintl*>(top->handler()) : nullptr;
  if (dialog == nullptr) return false;
  dialog->Command(kIdCancel, top->control(kIdCancel), false);
  return true;
}

bool Formintl::HostedEscapeKey() {
  // In a pane the key stops: a control there never closes the window around it.
  if (window_.isNull() || window_->window() != window_.data()) return false;
  return EscapeKey();
}

void Formintl::Command(int id, UiControl* from, bool fromEnter) {
  if (window_.isNull()) return;
  if (fromEnter && id == kIdOk) {
    // Enter reaches the focused control (an edit commits its text) rather
    // than pressing the default button.
    if (UiControl* f = window_->focusedControl()) {
      if (FrmItemType* w = wrapperOf(*f)) w->Command(Notice::DefaultCommand, 1);
      return;
    }
  }
  if (fromEnter && !commitFocusedEdit()) return;
  if (fromEnter) from = window_->control(id);
  if (from != nullptr) {
    if (FrmItemType* w = wrapperOf(*from)) w->Command(Notice::Clicked, id);
    return;
  }
  menuCommand(id);
}

// Another default button than OK acts on what the focused edit shows, as a
// click that moves the focus off the edit would. False when the form went.
bool Formintl::commitFocusedEdit() {
  UiControl* f = window_->focusedControl();
  if (f == nullptr || controlKindOf(*f) != ControlKind::Edit) return true;
  FrmItemType* w = wrapperOf(*f);
  if (w == nullptr) return true;
  auto alive = alive_;
  w->Command(Notice::EditKillFocus, f->id);
  return *alive && !window_.isNull();
}

bool Formintl::TranslateAccelerator(const platform::ui::UiKeyPress& key) {
  if (window_.isNull() || accel_.empty()) return false;
  for (const platform::AccelEntry& a : accel_) {
    bool match;
    if (a.flags & platform::kAccelVirtKey) {
      match = a.key == key.virtualKey && ((a.flags & platform::kAccelShift) != 0) == key.shift &&
              ((a.flags & platform::kAccelControl) != 0) == key.control &&
              ((a.flags & platform::kAccelAlt) != 0) == key.alt;
    } else if (a.key > 0 && a.key < 32) {  // "^C": a control character
      match = key.control && !key.alt && key.virtualKey == 'A' + a.key - 1;
    } else {
      int upper = (a.key >= 'a' && a.key <= 'z') ? a.key - 32 : a.key;
      match = upper == key.virtualKey && !key.control && ((a.flags & platform::kAccelAlt) != 0) == key.alt;
    }
    if (match) {
      menuCommand(a.command);
      return true;
    }
  }
  return false;
}

void Formintl::SetNum(int iconId, int) {
  smallIcon_ = iconId;
  QIcon icon = loadIconResource(iconId);
  if (!window_.isNull() && !icon.isNull()) window_->setWindowIcon(icon);
}

void Formintl::SetText(const char* text, int) {
  if (!window_.isNull()) window_->setWindowTitle(platform::ansiToQString(text));
}

void Formintl::Resize(int cx, int cy) {
  if (!window_.isNull()) window_->resize(cx, cy);
}

int Formintl::GetWidth() { return window_.isNull() ? 0 : window_->frameGeometry().width(); }
int Formintl::GetHeight() { return window_.isNull() ? 0 : window_->frameGeometry().height(); }
int Formintl::GetLeft() {
  return window_.isNull() ? 0 : window_->mapToGlobal(QPoint(0, 0)).x() - (window_->geometry().x() - window_->frameGeometry().x());
}
int Formintl::GetTop() {
  return window_.isNull() ? 0 : window_->mapToGlobal(QPoint(0, 0)).y() - (window_->geometry().y() - window_->frameGeometry().y());
}
