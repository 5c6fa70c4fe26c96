// The program canvas's timer tick: auto-scroll while the rubber band is near
// an edge, the information bubble over a resting pointer, and the cycle
// that asks the pane's reader for live values and hands them to the
// monitors and the blocks' manual markers, one step a tick.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/ui/canvashover.h"
#include "editor/ui/devprogqv_impl.h"

namespace {

constexpr int kAutoScrollUnits = 2500;
constexpr int32_t kScrollUp = 1, kScrollDown = 2, kScrollLeft = 4, kScrollRight = 8;
constexpr int32_t kBubbleTick = 25;
constexpr size_t kBubbleTextMax = 1023;
constexpr int kBubbleDigital = 8, kBubbleAnalog = 5;

// Live-value states: request, wait for the reader, pending monitor, the
// monitors one a tick, manual markers, rest.
enum LiveState : int32_t { kLiveRequest, kLiveWait, kLiveReady, kLiveMonitors, kLiveManual, kLiveRest };

int32_t stepToward(int32_t v, int64_t step, int32_t largest, bool back) {
  const int64_t n = back ? std::max<int64_t>(0, v - step) : std::min<int64_t>(largest, v + step);
  return static_cast<int32_t>(std::max<int64_t>(n, 0));
}

}  // namespace

std::string hoverBubbleText(ProqvBlock* block, int32_t part) {
  if (part == 1) {
    char reg[32];
    std::snprintf(reg, sizeof reg, "Reg #: %d", block->RegisterNumber());
    return reg;
  }
  std::string text = block->GetDescription() != nullptr ? block->GetDescription() : "";
  if (text.size() > kBubbleTextMax) text.resize(kBubbleTextMax);
  return text;
}

int hoverBubbleColour(ProqvBlock* block) { return block->IsDigital() ? kBubbleDigital : kBubbleAnalog; }

void DevProgqvImpl::LiveValuesReady() { liveState_.store(kLiveReady, std::memory_order_release); }

void DevProgqvImpl::AdvanceLive(int32_t from, int32_t to) {
  liveState_.compare_exchange_strong(from, to, std::memory_order_acq_rel, std::memory_order_acquire);
}

void DevProgqvImpl::AutoScroll() {
  if (autoScroll_ == 0 || !tools_) return;
  const int64_t step = tools_->ToPixelsX(kAutoScrollUnits);
  int32_t sx = scrollX_, sy = scrollY_;
  if (autoScroll_ & kScrollUp) {
    sy = stepToward(sy, step, maxScrollY_, true);
  } else if (autoScroll_ & kScrollDown) {
    sy = stepToward(sy, step, maxScrollY_, false);
  }
  if (autoScroll_ & kScrollLeft) {
    sx = stepToward(sx, step, maxScrollX_, true);
  } else if (autoScroll_ & kScrollRight) {
    sx = stepToward(sx, step, maxScrollX_, false);
  }
  if (sx == scrollX_ && sy == scrollY_) return;
  SetScroll(sx, sy);
  pending_ |= kRedrawRepaint;
}

void DevProgqvImpl::UpdateBubble() {
  if (hit_.kind != kPickBlock || (hit_.part != 1 && hit_.part != 2)) return;
  if (hit_.index < 0 || hit_.index >= contents_->GetBlockCount() || !tools_) return;
  if (hoverTicks_++ != kBubbleTick) return;
  hoverTicks_ = 0;
  CountedPtr<ProqvBlock> b = contents_->GetBlock(hit_.index);
  const std::string text = hoverBubbleText(b.get(), hit_.part);
  bubble_ = CountedPtr<GrInfoBubble>(createGrToolInfoBubble(text.c_str(), hoverBubbleColour(b.get()), tools_.get(), tools_->GetMemDC()));
  pending_ |= kRedrawRender;
}

void DevProgqvImpl::LiveStep() {
  switch (liveState_.load(std::memory_order_acquire)) {
    case kLiveRequest:
      // The state goes first: the reader may report before the call returns.
      AdvanceLive(kLiveRequest, kLiveWait);
      if (host_ != nullptr) host_->RequestLiveRefresh();
      break;
    case kLiveReady: {
      CountedPtr<CanvasMonitor> m = pendingMonitor_;
      if (m && FeedMonitor(m.get())) pending_ |= kRedrawRender;
      monitorIndex_ = 0;
      AdvanceLive(kLiveReady, kLiveMonitors);
      break;
    }
    case kLiveMonitors:
      if (static_cast<size_t>(monitorIndex_) < monitors_.size()) {
        CountedPtr<CanvasMonitor> m = MonitorAt(monitorIndex_++);
        if (FeedMonitor(m.get())) pending_ |= kRedrawRender;
      } else {
        AdvanceLive(kLiveMonitors, kLiveManual);
      }
      break;
    case kLiveManual: {
      const int32_t n = contents_->GetBlockCount();
      for (int32_t i = 0; i < n; ++i) {
        CountedPtr<ProqvBlock> b = contents_->GetBlock(i);
        b->SetManual(contents_->GetAutoManual(b->BlockIndex()) != 0);
      }
      pending_ |= kRedrawRender;
      AdvanceLive(kLiveManual, kLiveRest);
      break;
    }
    case kLiveRest:
      AdvanceLive(kLiveRest, kLiveRequest);
      break;
    default:  // waiting for the reader
      break;
  }
}

void DevProgqvImpl::AnimateTick() {
  if (contents_ == &empty_) return;
  AutoScroll();
  UpdateBubble();
  if (mode_ == kModeRun) LiveStep();
  ProcessRedraw();
}
