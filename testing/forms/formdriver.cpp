/*
 * Drives open forms the way a person would, from inside the test's own event loop. Actions such as
 * press first go through requireOnScreen, which fails the test and closes a form that cannot be
 * seen. Because a modal dialog blocks the code that opens it, whenShown is called beforehand: it
 * polls through once() until the form appears, then renders it and runs the action from the timer.
 * Forms are found by template id through theFormApp, and their controls through widgetOf.
 */
#include "testing/forms/formdriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <iostream>
#include <memory>
#include <set>

#include "forms_src/form.h"
#include "forms_src/form_item.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"

QWidget* widgetOf(Form* f, int id) {
  platform::ui::UiControl* c = f->Intl()->Window()->control(id);
  return c != nullptr ? c->widget : nullptr;
}

namespace {

// How long a listed form may stay off the screen before the driver gives up
// on it: its program shows it in the same turn of the loop it opens it.
constexpr int kHiddenGraceMs = 1000;

}  // namespace

bool formOnScreen(Form* f) {
  platform::ui::UiWindow* w = f != nullptr ? f->Intl()->Window() : nullptr;
  if (w == nullptr || !w->isVisible() || w->isMinimized()) return false;
  // The outer window's frame is compared with each screen's usable area; a partial overlap is
  // enough, but a window moved beyond every screen does not count as shown.
  const QRect frame = w->window()->frameGeometry();
  for (QScreen* s : QGuiApplication::screens()) {
    if (s->availableGeometry().intersects(frame)) return true;
  }
  return false;
}

bool requireOnScreen(Form* f) {
  if (formOnScreen(f)) return true;
  const int tpl = f->Intl()->TemplateId();
  // Records the failure without leaving the function, so the close below still runs.
  ADD_FAILURE() << "dialog " << tpl << " (\"" << captionOf(f)
                << "\") is open but not on the screen: a person would never see it, so the test does not act on it";
  // The form is closed so that its modal loop ends and the test goes on to fail.
  f->Close();
  return false;
}

void press(Form* f, int id) {
  if (!requireOnScreen(f)) return;
  // An id that is missing or is no button is passed over silently, and click() does nothing on a
  // disabled button.
  if (auto* b = qobject_cast<QAbstractButton*>(widgetOf(f, id))) b->click();
}

void choose(Form* f, int id, int row) {
  QWidget* w = widgetOf(f, id);
  if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // What the box does when the user picks an entry of its drop-down.
    if (row < 0 || row >= cb->count()) return;
    cb->setCurrentIndex(row);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is sent
    // by hand.
    Q_EMIT cb->activated(row);
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    QListWidgetItem* item = l->item(row);
    if (item == nullptr) return;
    // The click goes to viewport coordinates, so the row has to be scrolled into view before its
    // rectangle is taken.
    l->scrollToItem(item);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, l->visualItemRect(item).center());
  }
}

bool listOpenedAndEscaped(Form* f, int id) {
  auto* cb = qobject_cast<QComboBox*>(widgetOf(f, id));
  if (cb == nullptr) return false;
  cb->setFocus();
  QTest::keyClick(cb, Qt::Key_F4);
  QWidget* list = cb->view()->window();
  // Gives the popup up to 200 waits of 10 ms, about two seconds, to open.
  for (int i = 0; i < 200 && !list->isVisible(); ++i) QTest::qWait(10);
  if (!list->isVisible()) return false;
  QTest::keyClick(cb->view(), Qt::Key_Escape);
  QApplication::processEvents();
  return !list->isVisible();
}

std::string textOf(Form* f, int id) {
  platform::ui::UiControl* c = f->Intl()->Window()->control(id);
  return c != nullptr ? controlText(*c) : std::string();
}

std::string captionOf(Form* f) { return f->Intl()->Window()->windowTitle().toLatin1().toStdString(); }

bool renderForm(Form* f, const std::string& path) {
  const QString p = QString::fromStdString(path);
  QDir().mkpath(QFileInfo(p).absolutePath());
  return f->Intl()->Window()->grab().save(p);
}

void renderOnce(Form* f) {
  static std::set<int> done;
  const int tpl = f->Intl()->TemplateId();
  // The set lasts for the whole process, so a template is rendered at its first showing only, even
  // if that save fails.
  if (!done.insert(tpl).second) return;
  const QString path = QDir("dialog_png").absoluteFilePath(QString("dialog_%1.png").arg(tpl));
  if (renderForm(f, path.toStdString())) std::cout << "dialog " << tpl << " rendered to " << path.toStdString() << std::endl;
}

platform::DialogTemplate ownerTemplate() {
  platform::DialogTemplate t;
  t.x = 20;
  t.y = 20;
  t.cx = 300;
  t.cy = 200;
  t.style = platform::ui::kWsPopup | platform::ui::kWsCaption | platform::ui::kWsVisible;
  t.caption = "Owner";
  t.fontName = "MS Shell Dlg";
  return t;
}

std::unique_ptr<Form> openOwner(int templateId) {
  platform::ui::ensureApplication();
  // The template has to be registered before the Form is constructed from its id.
  registerDialogTemplate(templateId, ownerTemplate());
  auto owner = std::make_unique<Form>(templateId);
  owner->Show();
  return owner;
}

void closeAllForms() {
  while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
  // Close can leave widgets queued for deletion; they are flushed here so that none lingers into
  // the next test.
  platform::ui::flushDeferredDeletes();
}

Form* openForm(int tpl) {
  // Searched from the end, so the newest of several forms with the same template is found.
  for (int i = theFormApp.Count() - 1; i >= 0; --i)
    if (theFormApp.At(i)->TemplateId() == tpl) return theFormApp.At(i)->Owner();
  return nullptr;
}

void once(std::function<bool()> ready, std::function<void()> act) {
  auto* t = new QTimer;
  t->setInterval(2);
  QObject::connect(t, &QTimer::timeout, [t, ready, act]() {
    if (!ready()) return;
    // Stopped before act runs, because act may enter a modal loop in which the timer would fire
    // again. The timer is deleted later since this code runs inside its own signal.
    t->stop();
    t->deleteLater();
    act();
  });
  t->start();
}

bool waitUntil(const std::function<bool()>& ok, int ms) {
  // Counts nominal steps, not clock time, and tests the condition before each wait. With ms = 5 it
  // waits at 0, 2 and 4, then gives up at 6 if the fourth test fails too; with ms = 0 it tests
  // once.
  for (int waited = 0; !ok(); waited += 2) {
    if (waited >= ms) return false;
    QTest::qWait(2);
  }
  return true;
}

void whenShown(int tpl, std::function<void(Form*)> fn) {
  // A form found hidden gets a moment to show; then the driver refuses it.
  // The moment is the form's own, known by its serial: a form of the
  // template opened after it (at its address, maybe) starts afresh.
  struct Hidden {
    uint64_t serial = 0;
    QElapsedTimer since;
  };
  // Shared, because the lambda is copied into the timer's function and outlives this call; the
  // copies must see one clock.
  auto hidden = std::make_shared<Hidden>();
  once(
      [tpl, hidden] {
        Form* f = openForm(tpl);
        if (f == nullptr) return false;
        if (formOnScreen(f)) return true;
        if (hidden->serial != f->Intl()->Serial()) {
          hidden->serial = f->Intl()->Serial();
          hidden->since.start();
        }
        // Also true for a form that stayed hidden for the whole grace time, so that the action
        // below runs and requireOnScreen reports it.
        return hidden->since.elapsed() >= kHiddenGraceMs;
      },
      [tpl, fn] {
        // Looked up afresh, as the poll hands over no pointer. A refused form never reaches fn.
        Form* f = openForm(tpl);
        if (f == nullptr || !requireOnScreen(f)) return;
        // Rendered before fn, which may close the form.
        renderOnce(f);
        fn(f);
      });
}

void pressWhenShown(int tpl, int id) {
  whenShown(tpl, [id](Form* f) { press(f, id); });
}

void escapeWhenShown(int tpl) {
  whenShown(tpl, [](Form* f) { QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape); });
}
