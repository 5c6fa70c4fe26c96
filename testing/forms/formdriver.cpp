#include "testing/forms/formdriver.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <iostream>
#include <set>

#include "forms_src/form.h"
#include "forms_src/form_item.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "platform/ui/uiwindow.h"

QWidget* widgetOf(Form* f, int id) {
  platform::ui::UiControl* c = f->Intl()->Window()->control(id);
  return c != nullptr ? c->widget : nullptr;
}

void press(Form* f, int id) {
  if (auto* b = qobject_cast<QAbstractButton*>(widgetOf(f, id))) b->click();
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
  if (!done.insert(tpl).second) return;
  const QString path = QDir("dialog_png").absoluteFilePath(QString("dialog_%1.png").arg(tpl));
  if (renderForm(f, path.toStdString())) std::cout << "dialog " << tpl << " rendered to " << path.toStdString() << std::endl;
}

void whenShown(int tpl, std::function<void(Form*)> fn) {
  auto* t = new QTimer;
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, tpl, fn]() {
    for (int i = theFormApp.Count() - 1; i >= 0; --i) {
      Formintl* f = theFormApp.At(i);
      if (f->TemplateId() != tpl) continue;
      t->stop();
      t->deleteLater();
      renderOnce(f->Owner());
      fn(f->Owner());
      return;
    }
  });
  t->start();
}

void pressWhenShown(int tpl, int id) {
  whenShown(tpl, [id](Form* f) { press(f, id); });
}

void escapeWhenShown(int tpl) {
  whenShown(tpl, [](Form* f) { QTest::keyClick(f->Intl()->Window(), Qt::Key_Escape); });
}
