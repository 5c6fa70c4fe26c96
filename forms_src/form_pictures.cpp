/*
 * Loads bitmaps and icons from the program's resources or from a file and shows them on labels,
 * and places a child dialog at a frame. The Make functions build the widgets and show a picture
 * that the dialog template names. Later SetNum and SetText calls replace it. Bitmaps for labels
 * pass through recolourBitmap before they are shown, while icons are used as they are.
 */
#include "forms_src/form_pictures.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>

#include "forms_src/formgdi.h"
#include "forms_src/formintl.h"
#include "platform/resources.h"

// Decodes into a local image first, so out keeps its old content when the id is 0 or less, the
// resource is missing or the data cannot be read.
bool loadBitmapResource(int id, QImage& out) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (id <= 0 || !platform::findProgramResource(platform::kResBitmap, id, &data, &size)) return false;
  QImage img;
  if (!img.loadFromData(data, static_cast<int>(size))) return false;
  out = img;
  return true;
}

QIcon loadButtonPicture(const QWidget* button, int resourceId, bool icon, bool recolour) {
  if (icon) return loadIconResource(resourceId);
  QImage img;
  if (!loadBitmapResource(resourceId, img)) return QIcon();
  if (recolour) recolourBitmap(button, img);
  return QIcon(QPixmap::fromImage(img));
}

namespace {
QWidget* pictureLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFocusPolicy(Qt::NoFocus);
  return l;
}

// A picture control whose template text names a resource ("#255") shows it
// from the start, as the template says.
int templatePicture(const platform::DialogControl& d) {
  // The text "#255" gives 255. Text without the mark, or without digits after it, gives 0, which
  // both Make functions treat as no picture.
  if (d.text.size() < 2 || d.text[0] != '#') return 0;
  return std::atoi(d.text.c_str() + 1);
}
}  // namespace

QWidget* FrmBmpType::Make(platform::ui::UiControl&, const platform::DialogControl& d, QWidget* parent) {
  auto* l = static_cast<QLabel*>(pictureLabel(parent));
  QImage img;
  if (loadBitmapResource(templatePicture(d), img)) {
    recolourBitmap(l, img);
    l->setPixmap(QPixmap::fromImage(img));
  }
  return l;
}

QWidget* FrmIconType::Make(platform::ui::UiControl&, const platform::DialogControl& d, QWidget* parent) {
  auto* l = static_cast<QLabel*>(pictureLabel(parent));
  if (const int id = templatePicture(d)) {
    const QIcon icon = loadIconResource(id);
    if (!icon.isNull()) l->setPixmap(icon.pixmap(32, 32));
  }
  return l;
}

QWidget* FrmFrameType::Make(platform::ui::UiControl&, const platform::DialogControl&, QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::Box);
  f->setFocusPolicy(Qt::NoFocus);
  return f;
}

// Null clears the label; the setters pass it when loading fails, so that an old picture does not
// stay on show.
void FrmBmpType::show(const QImage* bitmap) {
  auto* l = qobject_cast<QLabel*>(widget());
  if (l == nullptr) return;
  if (bitmap == nullptr) {
    l->clear();
  } else {
    l->setPixmap(QPixmap::fromImage(*bitmap));
  }
}

void FrmBmpType::SetNum(int resourceId, int) {
  QImage img;
  if (!loadBitmapResource(resourceId, img)) {
    show(nullptr);
    return;
  }
  recolourBitmap(widget(), img);
  show(&img);
}

void FrmBmpType::SetText(const char* fileName, int) {
  QImage img;
  // The previous bitmap goes whether or not the file could be read.
  if (fileName == nullptr || !img.load(QString::fromLatin1(fileName))) {
    show(nullptr);
    return;
  }
  recolourBitmap(widget(), img);
  show(&img);
}

void FrmIconType::SetNum(int resourceId, int) {
  // Asking for the icon already set does no work. The id is stored before loading, so one that
  // failed is not tried again until another id comes between.
  if (resourceId == iconId_) return;
  iconId_ = resourceId;
  auto* l = qobject_cast<QLabel*>(widget());
  if (l == nullptr) return;
  QIcon icon = loadIconResource(resourceId);
  if (icon.isNull()) {
    l->clear();
    return;
  }
  // The label's size is held between 16 and 32 each way: a 20 by 40 label asks for 20 by 32, an 8
  // by 8 one for 16 by 16.
  l->setPixmap(icon.pixmap(l->size().boundedTo(QSize(32, 32)).expandedTo(QSize(16, 16))));
}

FrmFrameType::FrmFrameType(Formintl* form, platform::ui::UiControl* c, const ItemDef* def) : FrmItemType(form, c, def) {
  // Without a frame definition or a window, child_ stays null and the frame is a plain box.
  if (def == nullptr || !def->IsKind(kFrameItemDef) || form->Window() == nullptr) return;
  child_ = form->ShowChildDialog(static_cast<const FrameItemDef*>(def)->templateId);
  if (child_ == nullptr) return;
  child_->setGeometry(c->widget->geometry());
  // Stacked beneath the frame, so that the frame's border is drawn over the child.
  child_->stackUnder(c->widget);
}
