// The main window on a real X server (Xvfb) with real X input (xdotool):
// a request to a unit that never answers leaves the window drawing and
// answering while it waits. Runs as the CTest entry tolvik_ui_xvfb, which
// sets QV_XVFB; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "forms_src/form_item.h"
#include "forms_src/formintl.h"
#include "platform/ui/uiwindow.h"
#include "runtime/qvnet.h"
#include "testing/modbusserver.h"
#include "testing/tempfolder.h"
#include "tolvik/tolvik_ids.h"
#include "tolvik/ui/tolvikforms.h"

namespace tolvik_xvfb {

QWidget* controlWidget(Form* f, int id) { return f->Intl()->Window()->control(id)->widget; }

// Edits report their text as the user's typing does.
void type(Form* f, int id, const char* text) { static_cast<QLineEdit*>(controlWidget(f, id))->setText(text); }

bool run(const QString& program, const QStringList& args) { return QProcess::execute(program, args) == 0; }

// A real click at a point of a widget: the X server delivers it.
bool xclick(QWidget* w, QPoint at) {
  const QPoint g = w->mapToGlobal(at);
  return run("xdotool", {"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "1"});
}

// Dark pixels (text) inside a control, from a shot of its window taken by
// ImageMagick from the X server.
int darkPixels(const QImage& shot, QWidget* window, QWidget* control) {
  const QRect r = QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(4, 4, -4, -4);
  int dark = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 96) ++dark;
  return dark;
}

QImage shoot(QWidget* window, const std::string& path) {
  if (!run("import", {"-window", QString::number(window->winId()), QString::fromStdString(path)})) return QImage();
  return QImage(QString::fromStdString(path));
}

void waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(5);
}

TEST(TolvikXvfb, ASilentUnitLeavesTheOutLineShownAndTheTabsAnswering) {
  if (std::getenv("QV_XVFB") == nullptr) GTEST_SKIP() << "runs under Xvfb as tolvik_ui_xvfb";
  ScratchFolder folder;
  ModbusTestServer modbus;
  modbus.SetSilent(true);
  auto m = std::make_unique<TolvikMainForm>("Tolvik");
  m->Show();
  QWidget* window = m->Intl()->Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  static_cast<QAbstractButton*>(controlWidget(m.get(), IDC_KIND_GATEWAY))->click();
  type(m.get(), IDC_HOST, "127.0.0.1");
  type(m.get(), IDC_TCP_PORT, std::to_string(modbus.Port()).c_str());
  Form* page = m->Page(0)->PageForm();
  m->Select(IDC_TABS, 0);
  type(page, IDC_GEN_FUNCTION, "0003");
  type(page, IDC_GEN_DATA, "00000001");
  QTest::qWait(50);
  QWidget* out = controlWidget(m.get(), IDC_OUT_LINE);
  const QImage before = shoot(window, folder.file("before.png"));
  ASSERT_FALSE(before.isNull());
  EXPECT_EQ(darkPixels(before, window, out), 0);

  QWidget* send = controlWidget(page, IDC_SEND);
  auto* tabs = controlWidget(m.get(), IDC_TABS)->findChild<QTabBar*>();
  if (tabs == nullptr) tabs = qobject_cast<QTabBar*>(controlWidget(m.get(), IDC_TABS));
  ASSERT_NE(tabs, nullptr);
  // The line gives the unit 1.1 s. A busy machine may take longer than that
  // to shoot the window or to deliver a click, so a request that ended first
  // is sent again; a window held by the request would miss every one.
  bool outShown = false;
  bool tabTaken = false;
  for (int attempt = 0; attempt < 5 && !(outShown && tabTaken); ++attempt) {
    ASSERT_TRUE(xclick(send, send->rect().center()));
    waitUntil([&] { return m->PageRequestRunning(); }, 2000);
    ASSERT_TRUE(m->PageRequestRunning()) << "the click on Send was not taken";
    if (!outShown) {
      const QImage waiting = shoot(window, folder.file("waiting.png"));
      ASSERT_FALSE(waiting.isNull());
      outShown = m->PageRequestRunning() && darkPixels(waiting, window, out) > 20;
    }
    // A click on the "Read Registers" tab while the request waits.
    ASSERT_TRUE(xclick(tabs, tabs->tabRect(1).center()));
    waitUntil([&] {
      if (m->CurrentPage() != 1) return false;
      tabTaken = tabTaken || m->PageRequestRunning();
      return true;
    }, 10000);
    ASSERT_EQ(m->CurrentPage(), 1);
    waitUntil([&] { return !m->PageRequestRunning(); }, 15000);
    ASSERT_FALSE(m->PageRequestRunning());
    if (outShown && tabTaken) break;
    ASSERT_TRUE(xclick(tabs, tabs->tabRect(0).center()));
    waitUntil([&] { return m->CurrentPage() == 0; }, 10000);
    ASSERT_EQ(m->CurrentPage(), 0);
  }
  EXPECT_TRUE(outShown) << "no OUT line while waiting: " << folder.file("waiting.png");
  EXPECT_TRUE(tabTaken) << "the tab click waited for the reply";
  m.reset();
}

}  // namespace tolvik_xvfb
