/*
 * Counts recent connections per address and per /24 to tell how busy an origin is. Arrived adds a
 * time to both records, Standing counts those still within the window, and LoggedIn takes one out
 * again. Times must come from one clock and never go back, since old ones are dropped from the
 * front.
 */
#include "tolvik/gatewayorigins.h"

#include <algorithm>

GatewayOrigin GatewayOrigin::Of(const std::string& address) {
  GatewayOrigin o;
  o.address = address;
  const size_t dot = address.rfind('.');
  o.net = dot == std::string::npos ? address : address.substr(0, dot);
  return o;
}

int compareGatewayStandings(const GatewayOrigin& a, const GatewayStanding& sa, const GatewayOrigin& b,
                            const GatewayStanding& sb) {
  // With two /24s at 5 and 2 the first is busier, even if its own address came less often.
  if (a.net != b.net && sa.net != sb.net) return sa.net > sb.net ? 1 : -1;
  return sa.address > sb.address ? 1 : sa.address < sb.address ? -1 : 0;
}

// Counting also drops what has expired: with a window of 1000, arrivals at 100 and 900 count as 1
// at 1100. The emptied entry stays in the map until forget.
int32_t GatewayOrigins::recent(Arrivals& arrivals, const std::string& key, int64_t now) {
  const auto it = arrivals.find(key);
  if (it == arrivals.end()) return 0;
  std::deque<int64_t>& times = it->second;
  while (!times.empty() && now - times.front() >= windowMs_) times.pop_front();
  return static_cast<int32_t>(times.size());
}

GatewayStanding GatewayOrigins::Standing(const GatewayOrigin& o, int64_t now) {
  GatewayStanding s;
  s.address = recent(addresses_, o.address, now);
  s.net = recent(nets_, o.net, now);
  return s;
}

void GatewayOrigins::Arrived(const GatewayOrigin& o, int64_t now) {
  addresses_[o.address].push_back(now);
  nets_[o.net].push_back(now);
}

void GatewayOrigins::dropArrival(Arrivals& arrivals, const std::string& key, int64_t arrivedMs) {
  const auto it = arrivals.find(key);
  if (it == arrivals.end()) return;
  // Needs the very time given to Arrived. Equal times are interchangeable, so one goes; a time
  // already expired is no error.
  const auto at = std::find(it->second.begin(), it->second.end(), arrivedMs);
  if (at != it->second.end()) it->second.erase(at);
}

void GatewayOrigins::LoggedIn(const GatewayOrigin& o, int64_t arrivedMs, int64_t now) {
  dropArrival(addresses_, o.address, arrivedMs);
  dropArrival(nets_, o.net, arrivedMs);
  known_[o.address] = now;
  if (known_.size() <= kKnownAddresses) return;
  known_.erase(std::min_element(known_.begin(), known_.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; }));
}

void GatewayOrigins::forget(Arrivals& arrivals, int64_t now) {
  for (auto it = arrivals.begin(); it != arrivals.end();) {
    if (recent(arrivals, it->first, now) > 0) {
      ++it;
      continue;
    }
    // Just the address pass clears failed logins, and before the erase, which ends it->first.
    if (&arrivals == &addresses_) failedLogins_.erase(it->first);
    it = arrivals.erase(it);
  }
}

void GatewayOrigins::ForgetQuiet(int64_t now) {
  if (now - swept_ < windowMs_) return;
  swept_ = now;
  forget(addresses_, now);
  forget(nets_, now);
}

void GatewayOrigins::Clear() {
  addresses_.clear();
  nets_.clear();
  failedLogins_.clear();
  known_.clear();
}
