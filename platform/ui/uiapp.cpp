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
    if (!watched->isWidgetType()) return false;
    // An open menu or popup (a drop-down list, a context menu) has the
    // keyboard: Escape closes it, never the dialog below it.
    if (QApplication::activePopupWidget() != nullptr) return false;
    if (static_cast<QWidget*>(watched)->window()->windowType() == Qt::Popup) return false;
    UiWindow* w = UiWindow::dialogOf(watched);
    if (w == nullptr) return false;
    UiKeyPress key;
    key.virtualKey = virtualKeyOf(k->key());
    if (key.virtualKey == 0) return false;
    key.shift = (k->modifiers() & Qt::ShiftModifier) != 0;
    key.control = (k->modifiers() & Qt::ControlModifier) != 0;
    key.alt = (k->modifiers() & Qt::AltModifier) != 0;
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
  // The forms decide when the program ends, not the last visible window.
  QApplication::setQuitOnLastWindowClosed(false);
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

int virtualKeyOf(int k) {
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kVkReturn;
    case Qt::Key_Escape:
      return kVkEscape;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    default:
      return 0;
  }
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
