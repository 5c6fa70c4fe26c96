// Tool bars: button sets loaded from the definition, reporting presses,
// check changes and radio choices to the form.
#include "forms_src/form_toolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include "forms_src/form.h"
#include "forms_src/formgdi.h"
#include "forms_src/formintl.h"
#include "forms_src/form_wrapbar.h"
#include "platform/resources.h"
#include "platform/ui/ansitext.h"
#include "platform/ui/uistyles.h"

using platform::ui::Notice;
using platform::ui::UiControl;

// Builds a tool bar from a definition's images, texts and button sets, and turns presses into form
// calls. load makes the actions of the current set; a triggered action goes through Command to
// press, which calls Action or newselect according to the button's kind. SetNum changes check and
// radio buttons from code and reports through newselect as well. After a load of a valid set,
// actions_ runs parallel to that set, with null for buttons left out by a mask, so one index
// serves both. radio_ is the index of the chosen radio button, or -1.
std::vector<QIcon> standardToolBarImages(int bitmapId) {
  // Cut, copy, paste, undo, redo, delete, new, open, save, preview,
  // properties, help, find, replace, print: a letter on a tinted tile.
  static const char kLetters[] = "XCPUR-NOSVIHFAT";
  std::vector<QIcon> out;
  for (int i = 0; i < 15; ++i) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    // Fifteen steps of 24 degrees go once round the colour circle, and the bitmap id shifts the
    // start: tile 3 with id 2 gets hue 86.
    p.setBrush(QColor::fromHsv((i * 24 + bitmapId * 7) % 360, 60, 235));
    p.drawRoundedRect(1, 1, 13, 13, 2, 2);
    p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QString(QChar::fromLatin1(kLetters[i])));
    // Painting must finish before the pixmap is copied into the icon.
    p.end();
    out.emplace_back(pm);
  }
  return out;
}

FrmToolBarType::FrmToolBarType(Formintl* form, UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  if (widget() == nullptr) return;
  if (QToolBar* b = bar()) b->setToolButtonStyle(Qt::ToolButtonIconOnly);  // texts are not drawn on the buttons
  // Context object for the action connections: once it is destroyed they are cut, so no lambda
  // runs with a stale this.
  wiring_ = std::make_unique<QObject>();
  auto* wrapping = dynamic_cast<WrapToolBar*>(widget());
  if (def == nullptr || !def->IsKind(kToolBarItemDef)) return;
  auto* d = static_cast<const ToolBarItemDef*>(def);
  makeImages(d->bitmapId, d->imageCount);
  if (wrapping != nullptr && !images_.empty()) {
    const QList<QSize> sizes = images_.front().availableSizes();
    // The button is 7 pixels larger than its image each way, so 16 by 16 images give 23 by 23
    // buttons.
    if (!sizes.isEmpty()) wrapping->setButtonSize(sizes.front() + QSize(7, 7));
  }
  if (d->texts != nullptr) {
    // The texts lie one after another, each closed by a zero, and an empty one ends the list.
    // After "Open" the pointer moves on by 5.
    for (const char* t = d->texts; *t != 0; t += texts_.back().size() + 1) texts_.emplace_back(t);
  }
  for (const int* const* s = d->buttonSets; s != nullptr && *s != nullptr && sets_.size() < kMaxSets; ++s) {
    std::vector<Button> set;
    // Each button takes four numbers, and a first number of 0 or less ends the set.
    for (const int* r = *s; r[0] > 0; r += 4) set.push_back({r[0], r[1], r[2], r[3]});
    sets_.push_back(std::move(set));
  }
  // Comes last because load reads the images, texts and sets filled above.
  load(nullptr);
}

FrmToolBarType::~FrmToolBarType() = default;

QWidget* FrmToolBarType::Make(UiControl&, const platform::DialogControl& d, QWidget* parent) {
  if ((d.style & platform::ui::kTbstyleWrapable) != 0) return new WrapToolBar(parent);
  return new QToolBar(parent);
}

QToolBar* FrmToolBarType::bar() const { return qobject_cast<QToolBar*>(widget()); }

void FrmToolBarType::makeImages(int bitmapId, int imageCount) {
  if (bitmapId <= 99) {
    images_ = standardToolBarImages(bitmapId);
    return;
  }
  QImage strip;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (platform::findProgramResource(platform::kResBitmap, bitmapId, &data, &size)) strip.loadFromData(data, size);
  // A strip 64 pixels wide with 4 images is cut into 16 pixel pieces. If no bitmap could be
  // loaded, the width is 0 and empty icons are added, which keeps the image indexes valid.
  int w = strip.isNull() || imageCount <= 0 ? 0 : strip.width() / imageCount;
  for (int i = 0; i < imageCount; ++i) {
    images_.push_back(w > 0 ? QIcon(QPixmap::fromImage(strip.copy(i * w, 0, w, strip.height()))) : QIcon());
  }
}

void FrmToolBarType::load(const std::vector<bool>* keep) {
  QWidget* b = widget();
  if (b == nullptr) return;
  for (QAction* a : b->actions()) b->removeAction(a);
  actions_.clear();
  delete group_;
  group_ = new QActionGroup(b);
  // At most one radio button is checked, but the checked one can also be released, which a
  // strictly exclusive group refuses on a click.
  group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  if (current_ < 0 || current_ >= static_cast<int>(sets_.size())) return;
  const std::vector<Button>& set = sets_[current_];
  for (size_t i = 0; i < set.size(); ++i) {
    // Without a mask all buttons appear; with one, buttons beyond its end are left out too.
    if (keep != nullptr && (i >= keep->size() || !(*keep)[i])) {
      // The null keeps later indexes in place: a mask of 1, 0, 1 gives action, null, action.
      actions_.push_back(nullptr);
      continue;
    }
    const Button& btn = set[i];
    QString text = btn.textIndex >= 0 && btn.textIndex < static_cast<int>(texts_.size())
                       ? platform::ansiToQString(texts_[btn.textIndex])
                       : QString();
    QAction* a = b->addAction(text);
    // With item id 200, button 3 carries 203; Command and ActionOf subtract the item id again to
    // get the index.
    a->setData(ItemId() + static_cast<int>(i));
    // Qt emits triggered for a user's press but not for setChecked, so changes made by SetNum do
    // not come back through Command.
    QObject::connect(a, &QAction::triggered, wiring_.get(), [this, a] { Command(Notice::Clicked, a->data().toInt()); });
    if (btn.image >= 0 && btn.image < static_cast<int>(images_.size())) a->setIcon(images_[btn.image]);
    a->setCheckable(btn.kind != kPush);
    if (btn.kind == kRadio) group_->addAction(a);
    actions_.push_back(a);
  }
}

QAction* FrmToolBarType::ActionOf(int commandId) const {
  int i = commandId - ItemId();
  return i >= 0 && i < static_cast<int>(actions_.size()) ? actions_[i] : nullptr;
}

void FrmToolBarType::Command(Notice notice, int commandId) {
  if (notice != Notice::Clicked) return;
  int i = commandId - ItemId();
  if (current_ >= static_cast<int>(sets_.size()) || i < 0 || i >= static_cast<int>(sets_[current_].size())) return;
  press(i);
}

void FrmToolBarType::press(int i) {
  const Button& btn = sets_[current_][i];
  int id = ItemId();
  Form& f = form();
  auto alive = aliveToken();
  switch (btn.kind) {
    case kPush:
      // A selectId of -1 stands for the tool bar's own item id.
      f.Action(btn.selectId == -1 ? id : btn.selectId);
      break;
    case kCheck:
      // Qt has already toggled the action when triggered arrives, so isChecked gives the new
      // state.
      f.newselect(id, btn.selectId, actions_[i] != nullptr && actions_[i]->isChecked() ? 1 : 0);
      break;
    case kRadio:
      if (radio_ >= 0 && radio_ != i) {
        // The old choice is reported off before the new one is reported on.
        f.newselect(id, sets_[current_][radio_].selectId, 0);
        if (!*alive) return;
      }
      // Clicking the chosen radio button releases it in the optional group; this checks it again,
      // so a click cannot leave the group empty.
      if (actions_[i] != nullptr) actions_[i]->setChecked(true);
      f.newselect(id, btn.selectId, 1);
      if (*alive) radio_ = i;
      break;
    default:
      break;
  }
}

void FrmToolBarType::SetNum(int value, int ix) {
  if (current_ >= static_cast<int>(sets_.size()) || ix < 0 || ix >= static_cast<int>(sets_[current_].size())) return;
  const Button& btn = sets_[current_][ix];
  QAction* a = actions_[ix];
  int id = ItemId();
  auto alive = aliveToken();
  if (btn.kind == kCheck) {
    bool on = value != 0;
    // An unchanged state is not reported, nor is a check button that the mask left out.
    if (a == nullptr || a->isChecked() == on) return;
    a->setChecked(on);
    form().newselect(id, btn.selectId, value);
  } else if (btn.kind == kRadio) {
    if (value != 0) {
      if (radio_ == ix) return;
      if (radio_ >= 0) {
        form().newselect(id, sets_[current_][radio_].selectId, 0);
        if (!*alive) return;
      }
      if (a != nullptr) a->setChecked(true);
      radio_ = ix;
      form().newselect(id, btn.selectId, 1);
    } else if (radio_ == ix) {
      if (a != nullptr) a->setChecked(false);
      radio_ = -1;
      form().newselect(id, btn.selectId, 0);
    }
  }
}

void FrmToolBarType::Enable(bool on, int ix) {
  if (ix >= 0 && ix < static_cast<int>(actions_.size()) && actions_[ix] != nullptr) actions_[ix]->setEnabled(on);
}

void FrmToolBarType::Select(int ix) {
  if (ix < 0 || ix >= static_cast<int>(sets_.size())) return;
  if (radio_ >= 0) {
    auto alive = aliveToken();
    // Done before current_ changes, because radio_ is an index into the old set.
    form().newselect(ItemId(), sets_[current_][radio_].selectId, 0);
    if (!*alive) return;
  }
  current_ = ix;
  // Loading without a mask brings back the buttons that an earlier SetText hid.
  load(nullptr);
  radio_ = -1;
}

void FrmToolBarType::SetText(const char* mask, int n) {
  std::vector<bool> keep;
  // The mask holds one byte per button and nonzero shows it. A null mask leaves keep empty, which
  // hides every button.
  for (int i = 0; mask != nullptr && i < n; ++i) keep.push_back(mask[i] != 0);
  load(&keep);
  // The new actions start unchecked, so the old choice is forgotten, here without a newselect.
  radio_ = -1;
}
