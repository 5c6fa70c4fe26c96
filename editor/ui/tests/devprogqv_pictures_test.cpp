// Pictures of a program of 50 blocks at zoom 100, 50, fit width and fit
// page, and its pick map in false colour, written into the build folder.
#include <QColor>
#include <cstdio>

#include "canvas_fixture.h"

namespace {

// 10 inputs, 6 outputs and 34 PID blocks in a grid, each PID fed by an
// input or by the PID before it, every third output fed by a PID.
struct FiftyBlocks : WithApplication {
  CountedPtr<DeviceDef> device{newDefaultDevice(21, "Dev", 7, 0)};
  std::unique_ptr<ProqvContents> contents;
  TestHost host;
  TestCanvas* canvas = new TestCanvas;
  FiftyBlocks() {
    DeviceDef* d = device.get();
    char name[16], source[16];
    for (int i = 0; i < 10; ++i) {
      std::snprintf(name, sizeof name, "AI%d", i + 1);
      addInputAt(d, name, i + 1, i < 6 ? i : i + 2);
    }
    for (int i = 0; i < 34; ++i) {
      std::snprintf(name, sizeof name, "PID%d", i + 1);
      if (i % 3 == 0) {
        std::snprintf(source, sizeof source, "AI%d", i / 3 + 1);
      } else {
        std::snprintf(source, sizeof source, "PID%d", i);
      }
      addPidAt(d, name, source, 12000 + (i % 6) * 14000, 4000 + (i / 6) * 11000);
    }
    for (int i = 0; i < 6; ++i) {
      std::snprintf(name, sizeof name, "AO%d", i + 1);
      std::snprintf(source, sizeof source, "PID%d", 5 * i + 3);
      addOutputOf(d, name, i + 1, source, i < 3 ? i : i + 1);
    }
    contents.reset(makeProqvContents(d, nullptr));
    contents->SetPageWidth(100000);
    canvas->Query(&host);
    canvas->SetContents(contents.get());
  }
  ~FiftyBlocks() { canvas->OnDestroy(); }
  void Show(int32_t zoom, int w, int h) {
    contents->SetZoom(zoom);
    canvas->Sized(w, h);
    canvas->ProcessRedraw();
  }
};

void save(QImage img, const std::string& name) {
  const std::string path = picturePath(name);
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
  std::printf("picture: %s\n", path.c_str());
}

TEST(DevProgqvPictures, FiftyBlocksAtFourZooms) {
  FiftyBlocks p;
  ASSERT_EQ(p.contents->GetBlockCount(), 50);
  struct Case {
    int32_t zoom;
    const char* name;
  } cases[] = {{100, "editor_canvas_zoom100"}, {50, "editor_canvas_zoom50"}, {0, "editor_canvas_fit_width"},
               {-1, "editor_canvas_fit_page"}};
  for (const Case& c : cases) {
    p.Show(c.zoom, 1000, 600);
    ASSERT_TRUE(p.canvas->HasDrawingSet()) << c.zoom;
    save(p.canvas->Tools()->GetMemDC()->Pixels()->copy(), c.name);
  }
}

TEST(DevProgqvPictures, PickMapInFalseColour) {
  FiftyBlocks p;
  p.Show(100, 1000, 600);
  DIBSect* pick = p.canvas->PickMap();
  QImage img(pick->Width(), pick->Height(), QImage::Format_RGB32);
  int keys[4] = {0, 0, 0, 0};
  for (int y = 0; y < pick->Height(); ++y) {
    for (int x = 0; x < pick->Width(); ++x) {
      const uint32_t key = pick->GetPixel(x, y);
      ++keys[key & 3];
      if (key == 0) {
        img.setPixel(x, y, qRgb(0, 0, 0));
        continue;
      }
      // Blocks in warm hues, wires in cool ones, each index its own shade.
      const int index = static_cast<int>(key >> 3);
      const int hue = (key & 7) == 1 ? (index * 37) % 120 : 180 + (index * 29) % 120;
      img.setPixel(x, y, QColor::fromHsv(hue, 220, 255).rgb());
    }
  }
  EXPECT_GT(keys[1], 10000);
  EXPECT_GT(keys[2], 1000);
  save(img, "editor_canvas_pick_map");
}

}  // namespace
