/*
 * Checks the drawing helpers of the forms: colours and brushes by index, fonts made from an item's
 * settings, the recolouring of bitmaps and the rectangle of a child widget. Colours are stored
 * with red in the lowest byte, so the tests compare both the raw number and the QColor made from
 * it. Font sizes depend on the device they are made for, which is why images with a set resolution
 * stand beside real widgets. The application has to exist before any brush, font or widget is
 * made.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QWidget>

#include "forms_src/formgdi.h"
#include "platform/ui/uiwindow.h"

TEST(FormGdi, ColourTable) {
  const uint32_t expected[] = {0, 0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00E0E0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(getFormColor(i), expected[i]) << i;
  // An index past the table gives 0 and does not read beyond it.
  EXPECT_EQ(getFormColor(7), 0u);
  platform::ui::ensureApplication();
  EXPECT_EQ(getFormBrush(0), nullptr);
  ASSERT_NE(getFormBrush(3), nullptr);
  // Asking twice gives the same brush object, so callers share it.
  EXPECT_EQ(getFormBrush(3), getFormBrush(3));
  EXPECT_EQ(getFormBrush(3)->color(), QColor(255, 0, 0));
  // Entry 6 is 0x00E0E0, with red in the low byte: red E0, green E0, blue 0, a dark yellow.
  EXPECT_EQ(getFormBrush(6)->color(), QColor(0xE0, 0xE0, 0));
}

TEST(FormGdi, ItemFontFromTenthsOfAPoint) {
  platform::ui::ensureApplication();
  QImage device(10, 10, QImage::Format_RGB32);
  // 3780 dots per metre times 0.0254 is about 96 dpi. The height of 90 tenths is 9 points, and 9 *
  // 96 / 72 gives the 12 pixels expected below.
  device.setDotsPerMeterX(3780);
  device.setDotsPerMeterY(3780);
  QFont f = createItemFont(&device, "DejaVu Sans", 90, 0, kFontBold | kFontUnderline, true);
  EXPECT_EQ(f.pixelSize(), 12);  // 9 pt at 96 dpi
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.underline());
  EXPECT_FALSE(f.italic());
  QFont narrow = createItemFont(&device, "DejaVu Sans", 100, 50, 0, true);
  EXPECT_EQ(narrow.stretch(), 50);
}

// A height of 0 is the default size: a control's is its form's font, and
// a device that is no control takes the application's; never a font too
// small to read.
TEST(FormGdi, ItemFontOfHeightZeroIsTheDefaultSize) {
  platform::ui::ensureApplication();
  QWidget form;
  QFont dialog("DejaVu Sans");
  dialog.setPixelSize(11);
  form.setFont(dialog);
  QWidget control(&form);
  EXPECT_EQ(createItemFont(&control, "arial", 0, 0, 0, false).pixelSize(), 11);
  // A control that had a size of its own goes back to its form's.
  control.setFont(createItemFont(&control, "arial", 300, 0, 0, false));
  EXPECT_EQ(createItemFont(&control, "arial", 0, 0, kFontBold, false).pixelSize(), 11);
  QImage image(10, 10, QImage::Format_RGB32);
  EXPECT_EQ(createItemFont(&image, "arial", 0, 0, 0, true).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
  EXPECT_GE(createItemFont(nullptr, "arial", 0, 0, 0, true).pixelSize(), 8);
}

TEST(FormGdi, RecolourTurnsPureGreenIntoButtonFace) {
  platform::ui::ensureApplication();
  QWidget w;
  QImage img(2, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(0, 255, 0));
  // One step off pure green must stay as it is: the match is exact, without tolerance.
  img.setPixel(1, 0, qRgb(0, 254, 0));
  EXPECT_TRUE(recolourBitmap(&w, img));
  EXPECT_EQ(QColor(img.pixel(0, 0)), w.palette().color(QPalette::Button));
  EXPECT_EQ(img.pixel(1, 0), qRgb(0, 254, 0));
}

TEST(FormGdi, ChildRect) {
  platform::ui::ensureApplication();
  QWidget parent;
  QWidget child(&parent);
  child.setGeometry(5, 6, 30, 20);
  QRect r;
  getChildRect(&child, r);
  EXPECT_EQ(r, QRect(5, 6, 30, 20));
  // A widget without a parent has no place inside one, so the result is a null rectangle and the
  // values from the call before are overwritten.
  getChildRect(&parent, r);
  EXPECT_TRUE(r.isNull());
}
