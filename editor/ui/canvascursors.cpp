// The insertion cursors (48 x 48): a cross hair whose centre (the cursor's hot spot)
// marks where the new block's top-left corner goes, and the type's code in
// a small block outline below and right of it, drawn once into PNG pictures
// and registered as program icon resources.
#include "editor/ui/canvascursors.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <array>
#include <mutex>
#include <vector>

#include "model/fncblkdef.h"
#include "platform/resources.h"

namespace {

struct CursorOf {
  int32_t type;
  int32_t id;
};

// Types 23 and 24 share one cursor.
constexpr std::array<CursorOf, 30> kCursors{{
    {5, 1014},  {6, 1060},  {7, 1067},  {8, 1115},  {9, 1144},  {10, 1092}, {11, 1139}, {12, 1029},
    {13, 1030}, {14, 1151}, {15, 1154}, {17, 187},  {18, 1176}, {19, 192},  {20, 104},  {21, 194},
    {22, 197},  {23, 199},  {24, 199},  {25, 1181}, {26, 1185}, {27, 1177}, {28, 1179}, {29, 1180},
    {30, 1162}, {31, 1183}, {32, 1184}, {33, 1186}, {36, 1188}, {37, 1187},
}};

constexpr int kSide = 48;
constexpr int kCentre = kSide / 2;
constexpr int kArm = 14;

QByteArray cursorPicture(const char* code) {
  QImage img(kSide, kSide, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  // The cross hair in black with a white edge, readable on any background.
  for (const QPen& pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
    p.setPen(pen);
    p.drawLine(kCentre, kCentre - kArm, kCentre, kCentre + kArm);
    p.drawLine(kCentre - kArm, kCentre, kCentre + kArm, kCentre);
  }
  const QRect box(kCentre + 2, kCentre + 3, kSide - kCentre - 3, 15);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(255, 255, 225));
  p.drawRect(box);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(8);
  p.setFont(f);
  p.drawText(box, Qt::AlignCenter, QString::fromLatin1(code));
  p.end();
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  img.save(&out, "PNG");
  return bytes;
}

}  // namespace

int32_t insertionCursorId(int32_t blockType) {
  for (const CursorOf& c : kCursors) {
    if (c.type == blockType) return c.id;
  }
  return 0;
}

void registerInsertionCursors() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept for the program's life: the resource table points into them.
    static std::vector<QByteArray> pictures;
    static std::vector<platform::ResourceEntry> table;
    pictures.reserve(kCursors.size());
    for (const CursorOf& c : kCursors) {
      if (platform::findCompiledResource(platform::kResIcon, c.id) != nullptr) continue;
      bool made = false;
      for (const platform::ResourceEntry& e : table) made |= e.id == c.id;
      if (made) continue;
      pictures.push_back(cursorPicture(blockTypeCodeOf(c.type)));
      const QByteArray& b = pictures.back();
      table.push_back({platform::kResIcon, c.id, reinterpret_cast<const uint8_t*>(b.constData()),
                       static_cast<uint32_t>(b.size())});
    }
    platform::registerCompiledResources(table.data(), table.size());
  });
}
