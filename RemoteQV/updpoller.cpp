/*
 * Blocks a caller in WaitForServer until the poller's thread, stepping in the background, gets an
 * answer and sets the event.
 */
#include "RemoteQV/updpoller.h"

#include "qvtoolslib/textutil.h"
#include "qvtoolslib/udpid.h"

UPDPoller::UPDPoller(const char* host, int32_t port, const char* cloudName, bool cloud)
    : port_(port), cloud_(cloud), event_(newEventFlag(false, true)) {
  copyString(host_, host != nullptr ? host : "", sizeof host_);
  copyString(cloudName_, cloudName != nullptr ? cloudName : "", sizeof cloudName_);
  if (cloud_) intf_.reset(newLinkarIntfCloud(cloudName_));
  // Started last, as Step uses the fields set above.
  Start("UPDPoller", kUPDPollerPeriodMs);
}

UPDPoller::~UPDPoller() { Stop(); }

bool UPDPoller::WaitForServer(int32_t waitMs) {
  waiting_.store(true);
  event_->Reset();
  const bool came = EventFlag::Wait(event_, waitMs) == 0;
  waiting_.store(false);
  return came;
}

bool UPDPoller::answered() {
  if (!cloud_) {
    int32_t version = 0;
    return queryUdpId(host_, port_, version, kLinkarServerName);
  }
  // Every fifth cycle.
  const bool ask = counter_ > 3;
  // Counts only while someone waits: four calls return false at 0 to 3, the fifth asks and starts
  // again at 0.
  ++counter_;
  if (!ask) return false;
  counter_ = 0;
  uint64_t value = 0;
  char text[256];
  return intf_ != nullptr && intf_->PingStatus(value, text, sizeof text);
}

bool UPDPoller::Step() {
  if (waiting_.load() && answered()) event_->Set();
  return true;
}
