// Fonts: the faces the drawing code names stand in for DejaVu faces of the
// system's font package, so pictures match on every machine; a GDI cell
// height becomes the Qt pixel size whose ascent + descent fits it.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/gdiobjects.h"
#include "platform/gdi/gdifonts.h"
#include "platform/ui/ansitext.h"

namespace {

const char* const kFontFolderDefault = "/usr/share/fonts/truetype/dejavu";
const char* const kFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                                  "DejaVuSerif-Bold.ttf"};

// The fonts are loaded by path as well, so a machine whose font configuration
// does not list them still draws with them.
void loadFaces() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* dir = std::getenv("QV_FONT_DIR");
    std::string folder = dir && *dir ? dir : kFontFolderDefault;
    for (const char* f : kFontFiles) QFontDatabase::addApplicationFont(QString::fromStdString(folder + "/" + f));
  });
}

bool sameFace(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Ascent + descent of the face at 100 pixels.
double cellAt100(const QFont& base) {
  static std::map<std::pair<QString, int>, double> cache;
  auto key = std::make_pair(base.family(), base.weight());
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  QFont f = base;
  f.setPixelSize(100);
  QFontMetricsF m(f);
  double cell = m.ascent() + m.descent();
  if (cell <= 0) cell = 116;
  cache[key] = cell;
  return cell;
}

}  // namespace

GdiFaceMap gdiFaceFor(const std::string& face, int weight) {
  GdiFaceMap m;
  m.family = "DejaVu Sans";
  m.bold = weight >= 600;
  if (sameFace(face, "Times New Roman")) m.family = "DejaVu Serif";
  if (sameFace(face, "Arial Black")) m.bold = true;
  return m;
}

int gdiPixelSizeForCell(double cellAt100Px, int height) {
  if (height < 0) return -height;  // character height: the em itself
  if (height == 0) height = 16;    // GDI's default size
  int px = static_cast<int>(std::floor(height * 100.0 / cellAt100Px + 0.5));
  return px < 1 ? 1 : px;
}

GdiFont::GdiFont(const GdiFontSpec& spec) : spec_(spec) {}
GdiFont::~GdiFont() = default;

namespace {

// The value map keeps for text, made by make the first time. Bounded: a font
// that measures or draws ever new texts starts over.
template <class Map, class Make>
const typename Map::mapped_type& keptFor(Map& map, const std::string& text, Make make) {
  constexpr size_t kMostKept = 4096;
  auto it = map.find(text);
  if (it != map.end()) return it->second;
  if (map.size() >= kMostKept) map.clear();
  return map.emplace(text, make()).first->second;
}

}  // namespace

const QFont& GdiFont::qfont() const {
  if (font_) return *font_;
  loadFaces();
  GdiFaceMap m = gdiFaceFor(spec_.face, spec_.weight);
  auto f = std::make_unique<QFont>(QString::fromStdString(m.family));
  f->setBold(m.bold);
  f->setItalic(spec_.italic);
  // Plain drawing is not smoothed: pixels stay exactly the colours drawn.
  f->setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
  f->setHintingPreference(QFont::PreferFullHinting);
  f->setKerning(false);
  f->setPixelSize(gdiPixelSizeForCell(cellAt100(*f), spec_.height));
  font_ = std::move(f);
  return *font_;
}

int GdiFont::Advance(const std::string& text) const {
  return keptFor(advances_, text,
                 [&] { return QFontMetrics(qfont()).horizontalAdvance(platform::ansiToQString(text)); });
}

const GdiShapedText& GdiFont::Shaped(const std::string& text) const {
  return *keptFor(shaped_, text, [&] {
    auto shaped = std::make_unique<GdiShapedText>();
    QTextLayout layout(platform::ansiToQString(text), qfont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    shaped->runs = layout.glyphRuns();
    shaped->ascent = line.ascent();
    return shaped;
  });
}
