// The history control: window events to the chart's pointer operations,
// and the pending rebuilds of its tools, chart and picture.
#include "Graphics/chart/devhistqv_impl.h"

#include <QPainter>
#include <QWidget>

namespace {

class HistoryqvFactory final : public CctrlFactory {
 public:
  Cctrl* Create(int, QWidget* window, void*) override { return new DevHistqvImpl(window); }
};

HistoryqvFactory g_historyFactory;

}  // namespace

void registerDevHistqvControl(int id) { registerCctrlFactory(&g_historyFactory, id); }

DevHistqvImpl::DevHistqvImpl(QWidget* window) : Cctrl(window), MsgBase("DevHistqv", -1) {}

// Goes from dependent to owner: the drag processor holds a bare pointer to the chart, and the
// chart draws with tools_, which is freed only after this body, as a member.
DevHistqvImpl::~DevHistqvImpl() {
  CaptureMouse(false);
  drag_.reset();
  chart_ = CountedPtr<GrHistItem>();
}

// The owner must arrive as a DevHistqvParent* turned into void*, and the answer must be cast back
// to DevHistqv* exactly: with several base classes, a cast to another of them would give a wrong
// address.
void* DevHistqvImpl::Query(void* owner) {
  owner_ = static_cast<DevHistqvParent*>(owner);
  return static_cast<DevHistqv*>(this);
}

// Moves the window without reading data; the redraw waits for the next Update.
void DevHistqvImpl::SetTimeWindow(HistTimeWindow window) {
  window_ = window;
  if (chart_) chart_->SetTimeWindow(&window_);
  pending_ |= kPendDraw;
}

void DevHistqvImpl::SetParms(HistParmList parms) {
  parms_ = std::move(parms);
  if (chart_) {
    chart_->SetParms(parms_);
    chart_->RefreshData();
  }
  pending_ |= kPendDraw;
}

void DevHistqvImpl::RefreshData() {
  if (chart_) chart_->RefreshData();
  pending_ |= kPendDraw;
}

void DevHistqvImpl::Update() {
  if (pending_ & kPendTools) {
    // A window of no area gets nothing: the fit would divide by zero.
    if (width_ < 1 || height_ < 1) return;
    // Each stage assigns pending_ instead of adding to it: a redraw already asked for is not lost,
    // because the later stages follow in the same call.
    pending_ = kPendChart;
    tools_.reset(createSizedDrawingTools(nullptr, width_, height_, width_, height_, 1.0));
    if (!tools_) {
      // Keeps the stage pending, so the next Update tries again.
      pending_ = kPendTools;
      return;
    }
    tools_->ClearBackground();
  }
  if (pending_ & kPendChart) {
    pending_ = kPendDraw;
    // The drag points at the chart about to be replaced, so it ends here together with the
    // capture; a resize during a pan stops the pan.
    drag_.reset();
    CaptureMouse(false);
    chart_ = CountedPtr<GrHistItem>(createGrHistItem(tools_.get(), width_, height_, &window_, 0, this, 4));
    if (chart_) {
      // Curves first, then data: RefreshData fills only the curves that SetParms has made.
      chart_->SetParms(parms_);
      chart_->RefreshData();
    }
  }
  if (pending_ & kPendDraw) {
    Log(kLogMsg, "redraw()");
    // tools_ is set here, since pending_ starts with kPendTools and that stage returns early until
    // the tools exist.
    tools_->ClearBackground();
    if (chart_) chart_->Draw(tools_->GetMemDC(), 0, 0, false, false);
    pending_ = kPendInvalidate;
  }
  if (pending_ & kPendInvalidate) {
    if (Window() != nullptr) Window()->update();
    pending_ = 0;
  }
}

// Only marks the picture stale. The chart calls this from inside its own pointer handlers, so the
// drawing is left to the Update that ends Mouse.
bool DevHistqvImpl::Notify(int, int event) {
  if (event != kGrEvLook) return false;
  pending_ |= kPendDraw;
  return true;
}

void DevHistqvImpl::TimeWindowChanged(int, HistTimeWindow window) {
  // Kept so that a chart rebuilt after a resize opens on the window the user moved to.
  window_ = window;
  pending_ |= kPendDraw;
  if (owner_ != nullptr) owner_->TimeWindowChanged(&window_);
}

void DevHistqvImpl::Sized(int width, int height) {
  Log(kLogMsg, "do_resize(w=%d,h=%d) \n", width, height);
  if (width == width_ && height == height_) return;
  Log(kLogMsg, "resize\n");
  width_ = width;
  height_ = height;
  pending_ |= kPendTools;
  if (owner_ != nullptr) owner_->Resized();
}

void DevHistqvImpl::Paint(QPainter& painter) {
  if (!tools_) return;
  std::unique_ptr<GdiDC> dc(GdiDC::onPainter(&painter, width_, height_));
  gdiBitBlt(dc.get(), tools_->ToScreenX(0), tools_->ToScreenY(0), tools_->GetWidth(), tools_->GetHeight(),
            tools_->GetMemDC(), 0, 0, kRopSrcCopy);
}

void DevHistqvImpl::Mouse(int kind, int state, int x, int y, int keys) {
  if (kind == kMouseLeft && state == kMouseDown && chart_) {
    // The chart acts on its last hover; the move that brought the pointer
    // in is no hover, so a press right after it would act on what lay under
    // the pointer before: the press first hovers where it is.
    if (chart_->OnMouseHover(x, y)) pending_ |= kPendDraw;
    // True asks for the moves and the release: a button was pressed, or a fixed window may be
    // panned. After false, as when a callout is pinned, the release reaches nobody.
    if (chart_->OnMouseDown(x, y, static_cast<unsigned>(keys))) {
      pending_ |= kPendDraw;
      drag_ = std::make_unique<HistDragProcessor>(chart_.get());
      CaptureMouse(true);
    } else {
      drag_.reset();
    }
  } else if (kind == kMouseLeft && state == kMouseUp) {
    if (drag_) {
      drag_->Drop(x, y);
      drag_.reset();
      CaptureMouse(false);
    }
  } else if (kind == kMouseMove) {
    if (drag_) {
      drag_->Move(x, y);
    } else if (chart_ && chart_->OnMouseHover(x, y)) {
      pending_ |= kPendDraw;
    }
  }
  Update();
}
