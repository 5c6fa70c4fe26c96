// The workbench's main-window template (dialog 128, menu 2094, compiled from
// the demonstration program's resource script): controls are placed from
// dialog units through the template font's metrics, follow their layout
// options, and the rendered window is written to a PNG to look at.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <filesystem>

#include <map>

#include "forms_src/form_kinds.h"
#include "forms_src/tests/demo/demo_ids.h"
#include "forms_src/tests/recording_form.h"

using namespace formtest;

namespace {

// Checks a real main-window form against a table of expected controls: where each one sits,
// whether it shows, and how it moves when the window grows. Each test opens its own form from the
// same template id and layout options, so a resize in one cannot disturb another. Expected pixels
// come from the table's dialog units, a quarter of the base width across and an eighth of the base
// height down, rounded to the nearest pixel: 15 units at a base of 6 give (90 + 2) / 4 = 23.
int scale(int v, int base, int div) { return (v * base + div / 2) / div; }

struct Placed {
  int id;
  int x, y, cx, cy;
  bool visible;
  ControlKind kind;
};

const Placed kControls[] = {
    {2, 564, 0, 50, 14, false, ControlKind::PushButton},
    {1172, 15, 26, 108, 337, true, ControlKind::TreeView},
    {1173, 7, 6, 122, 361, true, ControlKind::GroupBox},
    {1073, 138, 6, 470, 361, true, ControlKind::GroupBox},
    {1069, 130, 6, 6, 361, true, ControlKind::CustomControl},
    {1198, 43, 13, 42, 10, false, ControlKind::RadioButton},
    {1199, 90, 13, 34, 10, false, ControlKind::RadioButton},
    {1200, 14, 14, 27, 8, false, ControlKind::Static},
};

// The statics outlive the call, so the form may keep the returned pointers; the nullptr ends the
// list. Controls without an entry, such as 2 and 1198, keep their place when the window is
// resized.
const ItemDef* const* mainWindowDefs() {
  static const AnyItemDef tree(IDC_TREE, kOptGrowHeight);
  static const AnyItemDef treeGroup(IDC_TREE_GROUP, kOptGrowHeight);
  static const AnyItemDef paneArea(IDC_PANE_AREA, kOptGrowHeight | kOptGrowWidth);
  static const AnyItemDef splitter(IDC_SPLITTER, kOptGrowHeight);
  static const ItemDef* const defs[] = {&tree, &treeGroup, &paneArea, &splitter, nullptr};
  return defs;
}

constexpr int kMainWindowTpl = IDD_DEMO_MAIN;

class MainWindowTemplate : public ::testing::Test {
 protected:
  void SetUp() override { ensureApplication(); }
  void TearDown() override { closeAll(); }
};

}  // namespace

TEST_F(MainWindowTemplate, ControlsSitAtTheirDialogUnitPositions) {
  RecordingForm f(kMainWindowTpl, mainWindowDefs());
  UiWindow* w = f.window();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->hasMenu());
  // Base units: average width of the alphabet and the height of the template font.
  QFontMetrics fm(w->font());
  // Averages the 52 letters and rounds to the nearest pixel: an advance of 338 gives 338 / 26 =
  // 13, then (13 + 1) / 2 = 7 for a true average of 6.5.
  int bx = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  int by = fm.height();
  std::printf("main window base units %d x %d\n", bx, by);
  for (const Placed& p : kControls) {
    UiControl* c = w->control(p.id);
    ASSERT_NE(c, nullptr) << p.id;
    // Position and size are rounded separately, so a right edge is the rounded left plus the
    // rounded width, not the rounded sum.
    QRect expected(scale(p.x, bx, 4), scale(p.y, by, 8), scale(p.cx, bx, 4), scale(p.cy, by, 8));
    EXPECT_EQ(c->widget->geometry(), expected) << p.id;
    EXPECT_EQ(c->widget->isVisibleTo(w), p.visible) << p.id;
    EXPECT_EQ(controlKindOf(*c), p.kind) << p.id;
    EXPECT_EQ(f.ItemLeft(p.id), expected.left()) << p.id;
    EXPECT_EQ(f.ItemWidth(p.id), expected.width()) << p.id;
  }
  int cw = 0, ch = 0;
  w->clientRect(cw, ch);
  EXPECT_EQ(cw, scale(619, bx, 4));
  EXPECT_EQ(ch, scale(375, by, 8));
  EXPECT_EQ(w->menuAction(40009)->text(), QStringLiteral("New Project ..."));
  EXPECT_EQ(w->menuAction(2139)->text(), QStringLiteral("Cut Blocks\tCtrl+X"));
}

TEST_F(MainWindowTemplate, RenderedToPng) {
  RecordingForm f(kMainWindowTpl, mainWindowDefs());
  UiWindow* w = f.window();
  QImage shot = w->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), w->size());
  std::filesystem::path png = std::filesystem::current_path() / "mainwindow_dialog128.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(png.string()), "PNG"));
  std::printf("main window rendered to %s\n", png.string().c_str());
  QImage back(QString::fromStdString(png.string()));
  EXPECT_EQ(back.size(), shot.size());
  // The tree view paints its white base in the middle of its rectangle.
  QRect tree = w->control(1172)->widget->geometry();
  // The tree's geometry is relative to the client widget while the picture covers the whole
  // window, so the point is mapped before the pixel is read.
  QPoint inShot = w->client()->mapTo(w, tree.center());
  EXPECT_EQ(QColor(back.pixel(inShot)), w->control(1172)->widget->palette().color(QPalette::Base));
}

TEST_F(MainWindowTemplate, ControlsFollowTheWindowSize) {
  RecordingForm f(kMainWindowTpl, mainWindowDefs());
  UiWindow* w = f.window();
  std::map<int, QRect> before;
  for (const Placed& p : kControls) before[p.id] = w->control(p.id)->widget->geometry();
  // The two amounts differ, so growth applied in the wrong direction shows up in the rectangles
  // below.
  w->resize(w->width() + 100, w->height() + 50);
  auto now = [&](int id) { return w->control(id)->widget->geometry(); };
  EXPECT_EQ(now(1172), before[1172].adjusted(0, 0, 0, 50));
  EXPECT_EQ(now(1173), before[1173].adjusted(0, 0, 0, 50));
  EXPECT_EQ(now(1069), before[1069].adjusted(0, 0, 0, 50));
  EXPECT_EQ(now(1073), before[1073].adjusted(0, 0, 100, 50));
  EXPECT_EQ(now(2), before[2]);
  EXPECT_EQ(now(1198), before[1198]);
}
