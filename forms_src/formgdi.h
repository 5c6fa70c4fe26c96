// Drawing services of the forms framework: the forms colour table, the font
// maker of controls, recolouring of button pictures and child rectangles.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QRect>
#include <cstdint>

class QPaintDevice;
class QWidget;

// COLORREF (0x00BBGGRR) of forms colour 0..6; 0 for none or an unknown number.
uint32_t getFormColor(int number);
// A solid brush of that colour kept for the life of the process; none for 0.
const QBrush* getFormBrush(int number);
QColor colorOfRef(uint32_t colorRef);

enum ItemFontStyle { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };

// A font of height tenths of a point (and, when width is not 0, a width in
// the same unit) scaled to the device's logical or physical resolution. A
// height of 0 is the default size: on a control, that of its form's font
// (the dialog font), else the application's.
QFont createItemFont(const QPaintDevice* device, const char* face, int height, int width, int style,
                     bool logical);

// Pure green (0x00FF00) pixels become the button-face colour of the window.
bool recolourBitmap(const QWidget* window, QImage& bitmap);

// The window's rectangle in its parent's client coordinates; empty without a parent.
void getChildRect(const QWidget* window, QRect& out);
