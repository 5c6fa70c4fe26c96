// Text output of the device context: TextOut with its reference-point
// alignments and escapement, DrawText's line layout, extents and metrics.
#include <QFontMetrics>
#include <QPainter>

#include "platform/gdi/gdidc.h"
#include "platform/gdi/gdifonts.h"
#include "platform/gdi/gdisurface.h"
#include "platform/ui/ansitext.h"

namespace {

const GdiFont& fontOrFallback(const GdiFont* f) {
  static const GdiFont fallback(GdiFontSpec{16, 0, 400, false, "Arial"});
  return f ? *f : fallback;
}

const QFont& fontOf(const GdiFont* f) { return fontOrFallback(f).qfont(); }

bool hasControlCharacters(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

struct Line {
  QString text;
  int width = 0;
};

// Breaks a paragraph at blanks to fit width; a word wider than the width is
// cut between characters only in edit-control mode, as the edit control does.
void wrapParagraph(const QString& para, const QFontMetrics& m, int width, bool cutWords, std::vector<Line>& out) {
  QStringList words = para.split(' ');
  QString line;
  auto flush = [&] {
    out.push_back({line, m.horizontalAdvance(line)});
    line.clear();
  };
  for (int i = 0; i < words.size(); ++i) {
    QString w = words[i];
    QString trial = line.isEmpty() ? w : line + ' ' + w;
    if (m.horizontalAdvance(trial) <= width || line.isEmpty()) {
      line = trial;
    } else {
      flush();
      line = w;
    }
    while (cutWords && m.horizontalAdvance(line) > width && line.size() > 1) {
      int n = line.size() - 1;
      while (n > 1 && m.horizontalAdvance(line.left(n)) > width) --n;
      out.push_back({line.left(n), m.horizontalAdvance(line.left(n))});
      line = line.mid(n);
    }
  }
  flush();
}

}  // namespace

GdiPoint GdiDC::TextExtent(const std::string& text) const {
  QFontMetrics m(fontOf(st_.font));
  const int width = st_.font ? st_.font->Advance(text) : m.horizontalAdvance(platform::ansiToQString(text));
  return {width, m.ascent() + m.descent()};
}

GdiTextMetrics GdiDC::TextMetrics() const {
  QFontMetrics m(fontOf(st_.font));
  GdiTextMetrics t;
  t.ascent = m.ascent();
  t.descent = m.descent();
  t.height = t.ascent + t.descent;
  t.aveCharWidth = m.averageCharWidth();
  t.maxCharWidth = m.maxWidth();
  return t;
}

void GdiDC::TextOut(int x, int y, const std::string& text) {
  QPainter* p = Painter();
  if (!p || text.empty()) return;
  const GdiFont& gdiFont = fontOrFallback(st_.font);
  const QFont& font = gdiFont.qfont();
  QFontMetrics m(font);
  // The width only where it places the text or its background.
  const bool opaque = st_.bkMode == kBkOpaque;
  const int w = opaque || (st_.align & kTaCenter) != 0 ? TextExtent(text).x : 0;
  const int asc = m.ascent(), h = m.ascent() + m.descent();
  int dx = (st_.align & kTaCenter) == kTaCenter ? -w / 2 : (st_.align & kTaRight) ? -w : 0;
  int dy = (st_.align & kTaBaseline) == kTaBaseline ? -asc : (st_.align & kTaBottom) ? -h : 0;
  p->translate(x, y);
  // Escapement counts tenths of a degree counter-clockwise.
  const bool rotated = st_.font && st_.font->spec().escapement;
  if (rotated) p->rotate(-st_.font->spec().escapement / 10.0);
  if (opaque) p->fillRect(QRect(dx, dy, w, h), qColorOf(surfaceColor(st_.bkColor)));
  p->setFont(font);
  p->setPen(qColorOf(surfaceColor(st_.textColor)));
  // On a bitmap of ours, level text of one line is drawn from glyphs kept
  // with its font: the same pixels, without shaping the text again (a
  // canvas draws the same names on every frame).
  if (bitmap_ && !external_ && !rotated && !hasControlCharacters(text)) {
    const GdiShapedText& shaped = gdiFont.Shaped(text);
    for (const QGlyphRun& run : shaped.runs) p->drawGlyphRun(QPointF(dx, dy + asc - shaped.ascent), run);
  } else {
    p->drawText(dx, dy + asc, platform::ansiToQString(text));
  }
  p->setTransform(BaseTransform());
}

int GdiDC::DrawText(const std::string& text, GdiRect& r, unsigned flags) {
  const QFont& font = fontOf(st_.font);
  QFontMetrics m(font);
  int lineH = m.ascent() + m.descent();
  std::vector<Line> lines;
  QString all = platform::ansiToQString(text);
  if (flags & kDtSingleLine) {
    all.replace('\r', ' ').replace('\n', ' ');
    lines.push_back({all, m.horizontalAdvance(all)});
  } else {
    all.remove('\r');
    for (const QString& para : all.split('\n')) {
      if (flags & kDtWordBreak) {
        wrapParagraph(para, m, r.width(), (flags & kDtEditControl) != 0, lines);
      } else {
        lines.push_back({para, m.horizontalAdvance(para)});
      }
    }
  }
  int total = lineH * static_cast<int>(lines.size());
  if (flags & kDtCalcRect) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    r.right = r.left + widest;
    r.bottom = r.top + total;
    return total;
  }
  QPainter* p = Painter();
  if (!p) return total;
  if (!(flags & kDtNoClip)) {
    p->setClipRect(QRect(r.left, r.top, r.width(), r.height()), st_.clip ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  int y = r.top;
  if (flags & kDtSingleLine) {
    if (flags & kDtVCenter) y = r.top + (r.height() - lineH) / 2;
    else if (flags & kDtBottom) y = r.bottom - lineH;
  }
  p->setFont(font);
  for (const Line& l : lines) {
    int x = (flags & kDtCenter) ? r.left + (r.width() - l.width) / 2 : (flags & kDtRight) ? r.right - l.width : r.left;
    if (st_.bkMode == kBkOpaque) p->fillRect(QRect(x, y, l.width, lineH), qColorOf(surfaceColor(st_.bkColor)));
    p->setPen(qColorOf(surfaceColor(st_.textColor)));
    p->drawText(x, y + m.ascent(), l.text);
    y += lineH;
  }
  return total;
}
