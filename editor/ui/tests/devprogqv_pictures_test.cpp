// Pictures of a program of 50 blocks at zoom 100, 50, fit width and fit
// page, its pick map in false colour, and the program in run mode with
// value monitors, written into the build folder.
#include <QColor>
#include <cstdio>
#include <cstring>

#include "canvas_fixture.h"

namespace {

// 10 inputs, 6 outputs and 34 PID blocks in a grid, each PID fed by an
// input or by the PID before it, every third output fed by a PID.
struct FiftyBlocks : WithApplication {
  CountedPtr<DeviceDef> device{newDefaultDevice(21, "Dev", 7, 0)};
  std::unique_ptr<ProqvContents> contents;
  TestHost host;
  TestCanvas* canvas = new TestCanvas;
  // digital: one more block, a digital value whose output ends in a stub.
  explicit FiftyBlocks(bool digital = false) {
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
    if (digital) {
      CountedPtr<FncBlkDef> dv(newBlockDef(BT_DV, "DV1", 0));
      dv->canvasX = 12000;
      dv->canvasY = 4000 + 6 * 11000;
      d->addBlock(dv);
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

// The connection from `source` to `target` (null: its stub).
Connection connectionOf(ProqvContents* c, const char* source, const char* target) {
  for (int32_t i = 0; i < c->GetConnectionCount(); ++i) {
    const Connection* k = c->GetConnection(i);
    if (std::strcmp(k->source.block->GetName(), source) != 0) continue;
    if (target == nullptr ? k->target.block == nullptr
                          : k->target.block != nullptr && std::strcmp(k->target.block->GetName(), target) == 0)
      return *k;
  }
  return Connection{};
}

int32_t connectionIndex(ProqvContents* c, const Connection& k) {
  for (int32_t i = 0; i < c->GetConnectionCount(); ++i) {
    const Connection* x = c->GetConnection(i);
    if (x->source.block == k.source.block && x->target.block == k.target.block) return i;
  }
  return -1;
}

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

TEST(DevProgqvPictures, RunModeWithMonitorsNetAndManualBlock) {
  FiftyBlocks p(true);
  ProqvContents* c = p.contents.get();
  c->AddMonitor({connectionOf(c, "AI7", "PID19"), kPlaceFirstRun, 0.5, 0});  // full bar graph
  c->AddMonitor({connectionOf(c, "PID2", "PID3"), kPlaceLastRun, 0.4, 1});  // small bar graph
  c->AddMonitor({connectionOf(c, "DV1", nullptr), kPlaceStub, 0.5, 0});     // LED
  ASSERT_EQ(c->GetMonitors().size(), 3u);
  // Every block reads its index as its value, DV1 reads 1 (on).
  std::vector<float> values;
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < c->GetBlockCount(); ++i) {
    ProqvBlock* b = c->GetBlock(i).get();
    keys.push_back(b->BlockIndex());
    values.push_back(b->IsAnalog() ? 10.0f + static_cast<float>(i) : 1.0f);
  }
  c->SetValues(static_cast<int32_t>(values.size()), values.data(), keys);
  for (int32_t i = 0; i < c->GetBlockCount(); ++i) {
    if (std::strcmp(c->GetBlock(i)->GetName(), "PID8") == 0) c->GetBlock(i)->SetManual(true);
  }
  p.canvas->SetMode(kModeRun);
  p.Show(100, 1000, 600);
  ASSERT_EQ(p.canvas->Monitors().size(), 3u);
  for (const CountedPtr<CanvasMonitor>& m : p.canvas->Monitors()) EXPECT_TRUE(p.canvas->FeedMonitor(m.get()));
  EXPECT_NE(dynamic_cast<DigitalMonitor*>(p.canvas->Monitors()[2].get()), nullptr);
  // Pointing at AI4's wire lights its net.
  p.canvas->SetHit(CanvasHit{kPickConnection, connectionIndex(c, connectionOf(c, "AI4", "PID10")), 0});
  p.canvas->AddRedraw(kRedrawRender);
  p.canvas->ProcessRedraw();
  save(p.canvas->Tools()->GetMemDC()->Pixels()->copy(), "editor_canvas_run_monitors");
  p.canvas->SetMode(kModeEdit);
}

}  // namespace
