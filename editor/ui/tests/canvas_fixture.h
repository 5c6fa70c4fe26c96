// A program canvas over a real device: inputs in rows 0, 1, 2 and 5, two
// outputs, two PID blocks; input A0 drives P1 and output O1 (a net of two
// targets), A1 drives P2, P2 drives O2; A2, A5 and P1 end in stubs. The
// canvas records every block it draws through the real block tools.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/proqvcontents.h"
#include "editor/ui/devprogqv_impl.h"
#include "model/blk_io.h"
#include "model/blk_pidfx.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "platform/ui/uiwindow.h"

// Builds a small program on a real canvas and records what gets drawn. CanvasRig fills a device,
// makes the contents from it, then hands the canvas its host and those contents, in that order;
// Show or Render runs one pass after that. During a pass the canvas draws through a wrapper that
// appends a DrawnBlock to the canvas's own list and then calls the real tools, so a test can check
// the list or the pixels. Show and Render clear the list just before their pass.
struct DrawnBlock {
  int x, y, type;
  std::string name;
  int channel;
  bool selected;
  int state;
};

// The real block tools with every DrawBlock written down.
class RecordingBlockTools : public BlkDrawingTools {
 public:
  RecordingBlockTools(BlkDrawingTools* real, std::vector<DrawnBlock>* log) : real_(real), log_(log) {}
  void DrawBlock(GdiDC* dc, int x, int y, int type, const char* name, int channel, bool selected,
                 int state) override {
    // The name is copied into the entry, so the caller's pointer need not outlive the call.
    log_->push_back({x, y, type, name, channel, selected, state});
    real_->DrawBlock(dc, x, y, type, name, channel, selected, state);
  }
  void FillBlockArea(GdiDC* dc, int x, int y, int type, GdiBrush* brush) override {
    real_->FillBlockArea(dc, x, y, type, brush);
  }
  int BlockWidth(int type) override { return real_->BlockWidth(type); }
  int BlockHeight(int type) override { return real_->BlockHeight(type); }

 private:
  std::unique_ptr<BlkDrawingTools> real_;
  // Not owned: it points at TestCanvas::drawn, so DrawBlock must not be called once the canvas's
  // own members are gone.
  std::vector<DrawnBlock>* log_;
};

class TestCanvas : public DevProgqvImpl {
 public:
  TestCanvas() : DevProgqvImpl(nullptr) {}
  std::vector<DrawnBlock> drawn;
  bool failPick = false;
  // Returns the first match in drawing order, or null; a negative type matches any. The pointer
  // goes into the vector, so the next block drawn or a clear makes it stale.
  const DrawnBlock* Find(const char* name, int type = -1) const {
    for (const DrawnBlock& d : drawn) {
      if (d.name == name && (type < 0 || d.type == type)) return &d;
    }
    return nullptr;
  }

 protected:
  BlkDrawingTools* MakeBlockTools(SizedDrawingTools* tools) override {
    // The base class makes the real tools and the wrapper takes ownership of them.
    return new RecordingBlockTools(DevProgqvImpl::MakeBlockTools(tools), &drawn);
  }
  DIBSect* MakePickMap(int w, int h) override { return failPick ? nullptr : DevProgqvImpl::MakePickMap(w, h); }
};

struct TestHost : DevProgqvParent {
  int32_t deviceType = 21;
  int resized = 0;
  void RequestLiveRefresh() override {}
  void CanvasResized() override { ++resized; }
  void UpdateToolbar() override {}
  void OpenBlockEditor(int32_t, int32_t, int32_t) override {}
  int32_t GetDeviceType() override { return deviceType; }
};

inline FncBlkDef* addInputAt(DeviceDef* d, const char* name, int32_t channel, int32_t row) {
  CountedPtr<FncBlkDef> b(new AIFncBlkDef(name, channel));
  d->addBlock(b);
  // For an input, canvasY is a row number, while a PID's is in design units: 5 for A5 but 12000
  // for P1.
  b->canvasY = row;
  return b.get();
}

inline void addOutputOf(DeviceDef* d, const char* name, int32_t channel, const char* input, int32_t row) {
  CountedPtr<FncBlkDef> b(new AOFncBlkDef(name, channel));
  d->addBlock(b);
  auto* ao = static_cast<AOFncBlkDef*>(b.get());
  // The link is by block name, not by pointer.
  setFixedText(ao->input, input, kBlockNameSize);
  b->canvasY = row;
}

inline void addPidAt(DeviceDef* d, const char* name, const char* input, int32_t x, int32_t y) {
  CountedPtr<FncBlkDef> b(newBlockDef(BT_PID, name, 0));
  b->canvasX = x;
  b->canvasY = y;
  static_cast<PIDFncBlkDef*>(b.get())->pv = BlkParm::make(input, 0.0, true);
  d->addBlock(b);
}

// Made first, so the application exists before any window object.
struct WithApplication {
  WithApplication() { platform::ui::ensureApplication(); }
};

struct CanvasRig : WithApplication {
  // Declared before the contents, so it is destroyed after them.
  CountedPtr<DeviceDef> device;
  std::unique_ptr<ProqvContents> contents;
  TestHost host;
  TestCanvas* canvas = new TestCanvas;  // deleted by OnDestroy

  CanvasRig() {
    device = CountedPtr<DeviceDef>(newDefaultDevice(21, "Dev", 7, 0));
    DeviceDef* d = device.get();
    addInputAt(d, "A0", 3, 0);
    addInputAt(d, "A1", 4, 1);
    addInputAt(d, "A2", 5, 2);
    addInputAt(d, "A5", 6, 5);
    addPidAt(d, "P1", "A0", 20000, 12000);
    addPidAt(d, "P2", "A1", 40000, 30000);
    addOutputOf(d, "O1", 1, "A0", 0);
    addOutputOf(d, "O2", 2, "P2", 1);
    contents.reset(makeProqvContents(d, nullptr));
    contents->SetPageWidth(100000);
    canvas->Query(&host);
    canvas->SetContents(contents.get());
  }
  // Runs before the members are destroyed, so the canvas still has its contents while it shuts
  // down.
  ~CanvasRig() { canvas->OnDestroy(); }
  TestCanvas* operator->() { return canvas; }

  // Lays out and renders at a zoom for a window.
  void Show(int32_t zoom, int w = 1000, int h = 700) {
    contents->SetZoom(zoom);
    canvas->Sized(w, h);
    canvas->AddRedraw(kRedrawLayout);
    // Cleared after Sized and AddRedraw, so that only blocks drawn by ProcessRedraw are left in
    // the list.
    canvas->drawn.clear();
    canvas->ProcessRedraw();
  }
  void Render() {
    canvas->drawn.clear();
    canvas->AddRedraw(kRedrawRender);
    canvas->ProcessRedraw();
  }
  // Look the index up afresh after a selection: a selected block can move to the end of the
  // contents.
  int32_t IndexOf(const char* name) {
    for (int32_t i = 0; i < contents->GetBlockCount(); ++i) {
      if (std::strcmp(contents->GetBlock(i)->GetName(), name) == 0) return i;
    }
    return -1;
  }
  // The name must exist, because the -1 of IndexOf would go straight to GetBlock. The pointer
  // holds no count of its own.
  ProqvBlock* Block(const char* name) { return contents->GetBlock(IndexOf(name)).get(); }
  // Connection index from the source to the target (null for a stub).
  int32_t ConnectionOf(const char* source, const char* target) {
    for (int32_t i = 0; i < contents->GetConnectionCount(); ++i) {
      const Connection* c = contents->GetConnection(i);
      if (std::strcmp(c->source.block->GetName(), source) != 0) continue;
      // A null target asks for a stub. For a named target, the null test comes before strcmp
      // because stubs have no target block to read a name from.
      if (target == nullptr ? c->target.block == nullptr
                            : c->target.block != nullptr && std::strcmp(c->target.block->GetName(), target) == 0)
        return i;
    }
    return -1;
  }
  ColorRef ImagePixel(int x, int y) { return canvas->Tools()->GetMemDC()->GetPixel(x, y); }
};

inline std::string picturePath(const std::string& name) {
  return (std::filesystem::current_path() / (name + ".png")).string();
}
