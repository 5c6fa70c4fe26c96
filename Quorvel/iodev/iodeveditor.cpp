#include "Quorvel/iodev/iodeveditor.h"

#include <new>

#include "Quorvel/iodev/iodev_ids.h"
#include "Quorvel/iodev/iodevhistory.h"
#include "Quorvel/iodev/iodevhwconfig.h"
#include "Quorvel/iodev/iodevident.h"
#include "Quorvel/iodev/iodevnotes.h"
#include "editor/iodev_prog/iodevprog.h"
#include "forms_src/form_tab.h"
#include "forms_src/formintl.h"
#include "qvtoolslib/textutil.h"

namespace {

const TabItemDef kTabs(IDC_IODEV_TABS, "Identification\tHW Configuration\tProgram\tHistory\tSequence of operation",
                       nullptr, kOptGrowHeight | kOptGrowWidth);
const ItemDef* const kEditorDefs[] = {&kTabs, nullptr};

// Posted by a resize of the pane that place did not make.
constexpr intptr_t kReplacePageMessage = 1;

}  // namespace

IODEVEditor::IODEVEditor(Form* parent) : Form(IDD_IODEV_EDITOR, kEditorDefs, parent, true) {
  Hide();  // until the main window places it
  ident_ = std::make_unique<IODEVIdent>(this);
  notes_ = std::make_unique<IODEVNotes>(this);
  hwConfig_ = std::make_unique<IODEVHWConfig>(this);
  program_.reset(makeIODEVProg(this));
  history_ = std::make_unique<IODEVHistory>(this);
  current_ = ident_.get();
  // The pages start hidden; the current one shows when the pane is placed.
  for (int32_t i = 0; i < 5; ++i) {
    if (AppPage* p = pageAt(i)) p->hide();
  }
}

IODEVEditor::~IODEVEditor() {
  current_ = nullptr;
  history_.reset();
  program_.reset();
  hwConfig_.reset();
  notes_.reset();
  ident_.reset();
}

AppPage* IODEVEditor::pageAt(int32_t index) const {
  switch (index) {
    case kTabIdent:
      return ident_.get();
    case kTabHWConfig:
      return hwConfig_.get();
    case kTabProgram:
      return program_.get();
    case kTabHistory:
      return history_.get();
    case kTabNotes:
      return notes_.get();
    default:
      return nullptr;
  }
}

void IODEVEditor::show() {
  shown_ = true;
  Show();
  if (current_ != nullptr) current_->show();
}

// The page is placed once, after the pane has its size: showing the pane
// delivers its pending resize, and placing the identification page asks
// the device for its status, which a dead controller answers late.
void IODEVEditor::place(int32_t x, int32_t y, int32_t width, int32_t height) {
  shown_ = true;
  placing_ = true;
  placePane(*this, x, y, width, height);
  placing_ = false;
  replacePosted_ = false;
  selectPage(current_);
}

void IODEVEditor::hide() {
  // Every page, not only the current one: a page shown by itself would
  // stay over the next pane.
  for (AppPage* p : {static_cast<AppPage*>(ident_.get()), static_cast<AppPage*>(hwConfig_.get()),
                     static_cast<AppPage*>(program_.get()), static_cast<AppPage*>(notes_.get()),
                     static_cast<AppPage*>(history_.get())}) {
    if (p != nullptr) p->hide();
  }
  shown_ = false;
  replacePosted_ = false;
  Hide();
}

bool IODEVEditor::command(int32_t id) { return current_ != nullptr && current_->command(id); }

void IODEVEditor::setCord(DefCord cord) {
  trace(__FILE__, __LINE__, "IODEVEditor setCord level=%d.", static_cast<int>(cord.level));
  cord_ = cord;
  for (QVDevPage* p : {static_cast<QVDevPage*>(ident_.get()), static_cast<QVDevPage*>(hwConfig_.get()),
                       program_.get(), static_cast<QVDevPage*>(notes_.get()),
                       static_cast<QVDevPage*>(history_.get())}) {
    if (p != nullptr) p->setCord(cord);
  }
}

void IODEVEditor::defChanged(DefCord cord) {
  if (ident_) ident_->defChanged(cord);
}

void IODEVEditor::selectPage(AppPage* page) {
  if (page == nullptr) return;
  if (current_ != nullptr && current_ != page) current_->hide();
  // The display area: the control's rectangle below its tabs.
  int32_t x = ItemLeft(IDC_IODEV_TABS), y = ItemTop(IDC_IODEV_TABS);
  int32_t w = ItemWidth(IDC_IODEV_TABS), h = ItemHeight(IDC_IODEV_TABS);
  if (auto* tabs = dynamic_cast<FrmTabType*>(Intl()->Wrapper(IDC_IODEV_TABS))) {
    const QRect area = tabs->DisplayArea();
    const int32_t below = area.top() - y;
    x = area.left();
    w -= 2 * (area.left() - ItemLeft(IDC_IODEV_TABS));
    y = area.top();
    h -= below + 2;
  }
  current_ = page;
  page->place(x, y, w > 0 ? w : 0, h > 0 ? h : 0);
}

bool IODEVEditor::newselect(int id, int ix, int select) {
  trace(__FILE__, __LINE__, "IODEVEditor newselect id=%d ix=%d select=%d.", id, ix, select);
  if (id != IDC_IODEV_TABS) return true;
  if (AppPage* page = pageAt(ix)) {
    currentIndex_ = ix;
    selectPage(page);
  }
  return true;
}

bool IODEVEditor::newvalue(int id, FormValue&, int) {
  trace(__FILE__, __LINE__, "IODEVEditor::newvalue id=%d", id);
  return true;
}

bool IODEVEditor::Action(int id) {
  trace(__FILE__, __LINE__, "IODEVEditor::Action id=%d", id);
  return true;
}

// A resized main window: the current page fills the tabs' area again. The
// main window's layout resizes the pane and then places it, so a resize
// outside place waits for the events in hand: a placement among them
// places the page, and the posted one then has nothing left to do.
void IODEVEditor::sized() {
  if (placing_ || replacePosted_ || !shown_ || current_ == nullptr) return;
  replacePosted_ = PostUserMsg(kReplacePageMessage, 0);
  if (!replacePosted_) selectPage(current_);
}

void IODEVEditor::usermsg(intptr_t wparam, intptr_t lparam) {
  if (wparam != kReplacePageMessage) {
    Form::usermsg(wparam, lparam);
    return;
  }
  if (!replacePosted_) return;
  replacePosted_ = false;
  if (shown_ && current_ != nullptr) selectPage(current_);
}

QVDevPagePlus* newIODEVEditor(Form* parent) { return new (std::nothrow) IODEVEditor(parent); }
