// Which device runtime owns a recorder key. When a device's definition
// changes, its comm makes the new runtime (which registers the key again)
// while the old one may still be held elsewhere; the old one's removal must
// not take the new registration with it.
#include <map>
#include <mutex>
#include <utility>

#include "runtime/device/devrt_impl.h"

namespace {

using RegistryKey = std::pair<const HistRecorderRT*, HistDeviceKey>;

struct Registry {
  // Held across the recorder's call, so that a registration and a removal
  // of one key reach the recorder in the order they were decided here.
  std::mutex mutex;
  std::map<RegistryKey, const DevRTHistLink*> owners;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void registerHistDevice(const CountedPtr<HistRecorderRT>& recorder, const CountedPtr<DevRTHistLink>& link,
                        const HistDeviceKey& key, const NameList& names) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  r.owners[RegistryKey(recorder.get(), key)] = link.get();
  recorder->AddDevice(CountedPtr<HistScanRequests>(link), key, names);
}

void unregisterHistDevice(const CountedPtr<HistRecorderRT>& recorder, const DevRTHistLink* link,
                          const HistDeviceKey& key) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.mutex);
  auto it = r.owners.find(RegistryKey(recorder.get(), key));
  if (it == r.owners.end() || it->second != link) return;
  r.owners.erase(it);
  recorder->RemoveDevice(key);
}
