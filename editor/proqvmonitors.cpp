// Value monitor placements: loaded from the device's "MONITOR_INFO" after
// every rebuild of the connections and written back on every change.
#include <string>
#include <vector>

#include "editor/connroute.h"
#include "editor/monitorinfo.h"
#include "editor/proqvcontents_impl.h"
#include "model/devicedef.h"

namespace {

bool sameEnd(const ConnectionEnd& a, const ConnectionEnd& b) {
  // The fractions are compared exactly, which holds for copies of one connection; a recomputed
  // position may not match.
  return a.block == b.block && a.side == b.side && a.fraction == b.fraction;
}

// Stored names match with their exact case (the links themselves do not).
bool nameIs(ProqvBlock* block, const std::string& name) {
  const char* n = block->GetName();
  return n != nullptr && name == n;
}

}  // namespace

bool sameMonitor(const MonitorRecord& a, const MonitorRecord& b) {
  // The monitor's own fraction and small flag are left out, so UpdateMonitor still finds a monitor
  // whose place along the wire has changed.
  return a.kind == b.kind && sameEnd(a.connection.source, b.connection.source) &&
         sameEnd(a.connection.target, b.connection.target);
}

// Matches stored names against connections_, so Rebuild calls it last; an entry that fits no
// connection gets no monitor, and the next SaveMonitors drops it from the device.
void ProqvContentsImpl::loadMonitors() {
  monitors_.clear();
  if (device_ == nullptr) return;
  int32_t size = 0;
  const uint8_t* bytes = device_->getAux(kMonitorInfoName, size);
  if (bytes == nullptr) return;
  for (const MonitorEntry& e : readMonitorInfo(bytes, size)) {
    for (const Connection& c : connections_) {
      if (!nameIs(c.source.block, e.source)) continue;
      const bool stub = c.target.block == nullptr;
      // A stub entry needs a connection without a target block, whatever target name it stores.
      // Other kinds test for a stub first, which keeps nameIs from a null block.
      if (e.kind == kPlaceStub ? !stub : (stub || !nameIs(c.target.block, e.target))) continue;
      monitors_.push_back(MonitorRecord{c, e.kind, e.fraction, e.small});
      break;
    }
  }
}

void ProqvContentsImpl::SaveMonitors() {
  if (device_ == nullptr) return;
  std::vector<MonitorEntry> entries;
  entries.reserve(monitors_.size());
  for (const MonitorRecord& m : monitors_) {
    MonitorEntry e;
    e.source = m.connection.source.block->GetName();
    // A stub has no target block to name, so the source's name is stored twice.
    ProqvBlock* target = m.connection.target.block != nullptr ? m.connection.target.block : m.connection.source.block;
    e.target = target->GetName();
    e.kind = m.kind;
    e.fraction = m.fraction;
    e.small = m.small;
    entries.push_back(std::move(e));
  }
  const std::vector<uint8_t> bytes = writeMonitorInfo(entries);
  // An empty list is written too, so removing the last monitor also replaces the stored entries.
  device_->setAux(kMonitorInfoName, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

void ProqvContentsImpl::AddMonitor(const MonitorRecord& record) {
  monitors_.push_back(record);
  SaveMonitors();
}

void ProqvContentsImpl::RemoveMonitor(const MonitorRecord& record) {
  std::erase_if(monitors_, [&](const MonitorRecord& m) { return sameMonitor(m, record); });
  SaveMonitors();
}

// Changes the first match only, whereas RemoveMonitor erases every match; without a match the list
// is saved unchanged.
void ProqvContentsImpl::UpdateMonitor(const MonitorRecord& record) {
  for (MonitorRecord& m : monitors_) {
    if (sameMonitor(m, record)) {
      m = record;
      break;
    }
  }
  SaveMonitors();
}
