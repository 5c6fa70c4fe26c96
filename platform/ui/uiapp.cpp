// The application object, dialog fonts and the keyboard hook of dialogs.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>

#include "platform/ui/uiwindow.h"

namespace platform::ui {
namespace {

DialogKeyHook g_keyHook = nullptr;

// Offers Enter and Escape pressed anywhere in a dialog to the hook before
// the widget sees them: the dialog's keyboard navigation comes first.
class DialogKeyFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || g_keyHook == nullptr) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    DialogKey key;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      key = DialogKey::Enter;
    } else if (k->key() == Qt::Key_Escape) {
      key = DialogKey::Escape;
    } else {
      return false;
    }
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (!watched->isWidgetType()) return false;
    UiWindow* w = UiWindow::dialogOf(watched);
    if (w == nullptr) return false;
    return g_keyHook(w, key);
  }
};

int g_argc = 1;
char g_arg0[] = "quorvel";
char* g_argv[] = {g_arg0, nullptr};

}  // namespace

void ensureApplication(int argc, char** argv) {
  if (QApplication::instance() != nullptr) return;
  if (argc > 0 && argv != nullptr) {
    static int keptArgc = argc;
    new QApplication(keptArgc, argv);
  } else {
    new QApplication(g_argc, g_argv);
  }
  // The dialog faces of the resource scripts are not on Linux machines.
  for (const char* face : {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma"}) {
    QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans"));
  }
  static DialogKeyFilter filter;
  qApp->installEventFilter(&filter);
}

void flushDeferredDeletes() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void setDialogKeyHook(DialogKeyHook hook) { g_keyHook = hook; }

QFont dialogFont(const DialogTemplate& tpl) {
  QString face = QString::fromLatin1(tpl.fontName.c_str());
  if (face.isEmpty()) face = QStringLiteral("MS Shell Dlg");
  QFont f(face);
  f.setStyleHint(QFont::SansSerif);
  int points = tpl.pointSize > 0 ? tpl.pointSize : 8;
  // Sized at 96 dots per inch whatever the screen says, as the templates were laid out.
  f.setPixelSize((points * 96 + 36) / 72);
  f.setWeight(tpl.weight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(tpl.italic);
  return f;
}

void dialogBaseUnits(const QFont& font, int& baseX, int& baseY) {
  QFontMetrics fm(font);
  int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX = (w / 26 + 1) / 2;
  baseY = fm.height();
  if (baseX <= 0) baseX = 4;
  if (baseY <= 0) baseY = 8;
}

}  // namespace platform::ui
