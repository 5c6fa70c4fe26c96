// The link editor (dialog 117) and the text editor (dialog 565) of the page
// items that show a text.
#include <cstring>

#include "QVAPPS/pagedlgs/pagedlgs.h"
#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "forms_src/form.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

namespace {

// Two modal dialogs edit the strings of a page item. Each copies the item's text into buffers of
// its own, newvalue keeps those buffers up to date as the user types or chooses, and only OK
// writes them back to the item. The page is told only if something really differs. The item is
// held by plain pointer, so it must outlive the dialog.
const EditItemDef kNameDef(IDC_PD_NAME, EditItemDef::kImmediate, 0);
const ItemDef* const kLinkDefs[] = {&kNameDef, nullptr};
const EditItemDef kTextDef(IDC_PD_TEXT, EditItemDef::kImmediate, 0);
const ItemDef* const kTextDefs[] = {&kTextDef, nullptr};

// Tells the item's page (and through it the project) of a change.
void tellPage(PageItemDef* item) {
  if (item->page != nullptr) item->page->itemChanged();
}

class LinkPicker : public Form {
 public:
  LinkPicker(Form* parent, LinkItemDef* item) : Form(IDD_LINK_PICKER, kLinkDefs, parent, true), item_(item) {
    trace(__FILE__, __LINE__, "LinkPicker target=%s", item->targetPage);
    copyString(label_, item->label, sizeof label_);
    copyString(target_, item->targetPage, sizeof target_);
    const int32_t pages = theProject ? theProject->pageCount() : 0;
    for (int32_t i = 0; i < pages; ++i) {
      PageDef* p = theProject->getPage(i);
      // A null page still gets a row, so that row numbers equal page indexes; Select below relies
      // on this.
      SetText(IDC_PD_LINK_TO, p != nullptr ? p->getName() : "", -2);
    }
    int32_t at = pages > 0 ? theProject->findPage(target_) : -1;
    // A link to a page that is gone points at the first page, under its name.
    if (at < 0 && pages > 0) {
      at = 0;
      PageDef* first = theProject->getPage(0);
      // Only the buffers change here. If the user just presses OK, the repaired link differs from
      // the item's and is stored as a change.
      copyString(target_, first != nullptr ? first->getName() : "", sizeof target_);
      copyString(label_, target_, sizeof label_);
    }
    SetText(IDC_PD_NAME, label_);
    if (at >= 0) Select(IDC_PD_LINK_TO, at);
  }

  bool Action(int id) override {
    trace(__FILE__, __LINE__, "LinkPicker::Action id=%d", id);
    if (id != IDC_PD_OK) return Form::Action(id);
    // Compared before the copies below, after which both sides would be equal.
    const bool changed = std::strcmp(item_->label, label_) != 0 || std::strcmp(item_->targetPage, target_) != 0;
    copyString(item_->targetPage, target_, sizeof item_->targetPage);
    copyString(item_->label, label_, sizeof item_->label);
    if (changed) tellPage(item_);
    Close();
    return true;
  }

  bool newvalue(int id, FormValue& value, int) override {
    if (id == IDC_PD_NAME) {
      copyString(label_, value.Text(), sizeof label_);
    } else if (id == IDC_PD_LINK_TO) {
      choosePage(value.Text());
    }
    return true;
  }

 private:
  // A label that still names the target follows the chosen page; a label
  // of the user's own stays as typed while the target changes.
  void choosePage(const char* name) {
    if (name == nullptr || *name == '\0') return;
    // Must be tested before target_ is overwritten. With label and target both "Boiler", choosing
    // "Pumps" changes both; with the label "Back" only the target becomes "Pumps".
    const bool follows = std::strcmp(label_, target_) == 0;
    copyString(target_, name, sizeof target_);
    if (!follows) return;
    copyString(label_, name, sizeof label_);
    // Shows the new label in the edit field, which otherwise would keep the old name.
    SetText(IDC_PD_NAME, label_);
  }

  LinkItemDef* item_;
  char label_[kPageItemTextSize] = {};
  char target_[kPageItemTextSize] = {};
};

class TextEdit : public Form {
 public:
  TextEdit(Form* parent, TextItemDef* item) : Form(IDD_TEXT_EDIT, kTextDefs, parent, true), item_(item) {
    copyString(text_, item->text, sizeof text_);
    SetText(IDC_PD_TEXT, text_);
  }

  // OK stores the text and reports a change only if it differs; other ids go to the base form, and
  // the item keeps its old text.
  bool Action(int id) override {
    trace(__FILE__, __LINE__, "TextEdit::Action id=%d", id);
    if (id != IDC_PD_OK) return Form::Action(id);
    const bool changed = std::strcmp(item_->text, text_) != 0;
    copyString(item_->text, text_, sizeof item_->text);
    if (changed) tellPage(item_);
    Close();
    return true;
  }

  bool newvalue(int id, FormValue& value, int) override {
    // Keeps the working copy current with each new value, so OK can use text_ without asking the
    // control.
    if (id == IDC_PD_TEXT) copyString(text_, value.Text(), sizeof text_);
    return true;
  }

 private:
  TextItemDef* item_;
  char text_[kPageItemTextSize] = {};
};

}  // namespace

// Returns once the dialog has closed, with the item already updated if OK was pressed. A null item
// opens nothing.
void showLinkPicker(Form* parent, LinkItemDef* item) {
  if (item == nullptr) return;
  auto* f = new LinkPicker(parent, item);
  f->DoModal();
  delete f;
}

void showTextEdit(Form* parent, TextItemDef* item) {
  if (item == nullptr) return;
  auto* f = new TextEdit(parent, item);
  f->DoModal();
  delete f;
}
