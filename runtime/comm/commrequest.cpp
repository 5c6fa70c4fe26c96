// The six lookups of the local runtime.
#include "runtime/comm/commrequest.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "model/commdef.h"

// Finds the comm that serves a device operation, by device address, by name or by cord. The
// general lookups try the internal comm first and hand everything else to their device
// counterparts, which search only the other comms. Cord lookups also compare the controller stamp
// and then the comm's identity, so a cord made from another configuration is refused. A lookup
// writes status only when it fails, so the caller must preset it to success, as CommRequest does.
const RTStatus rtStatusReconfiguring{kRtBusy, "busy reconfigering"};

namespace {

// Longer names are compared by their first 264 characters only, and the not-found text shows the
// cut name.
constexpr size_t kNameCut = 264;

CommRT* fail(RTStatus& status, const RTStatus& failure) {
  status = failure;
  return nullptr;
}

// The comm identity the cord was made from against the running one.
CommRT* checkCommId(CommRT* comm, DefCord& cord, RTStatus& status) {
  if (std::memcmp(comm->GetDefId(), cord.commStamp, sizeof(cord.commStamp)) != 0) {
    status.Format(kRtCommNotSynced, "COMM node(%s) not synced", cord.toText(kCordComm));
    return nullptr;
  }
  return comm;
}

const RTStatus kNotInSync{kRtControllerNotSynced, "Network Node is not in sync"};

}  // namespace

bool CommSet::StampEquals(const uint8_t stamp16[16]) const {
  return stampHalf(stamp16, 0) == stamp[0].load() && stampHalf(stamp16, 1) == stamp[1].load();
}

void CommSet::SetStamp(const uint8_t stamp16[16]) {
  stamp[0].store(stampHalf(stamp16, 0));
  stamp[1].store(stampHalf(stamp16, 1));
}

bool isInternalCommName(const char* name) { return name != nullptr && strcasecmp(name, "InternalComm") == 0; }

CommRT* addressLookup(const CommSet& set, int32_t address, RTStatus& status) {
  // Without an internal comm, address 0 and the own address go on to the device search.
  if (address == 0 || address == set.ownAddress.load()) {
    if (set.internal.isSet()) return set.internal.get();
  }
  return deviceAddressLookup(set, address, status);
}

CommRT* deviceAddressLookup(const CommSet& set, int32_t address, RTStatus& status) {
  for (const CountedPtr<CommRT>& c : set.comms) {
    if (c->HasDevice(address)) return c.get();
  }
  status.Format(kRtNotFound, "Dev address (%d) not found", address);
  return nullptr;
}

CommRT* nameLookup(const CommSet& set, const char* name, RTStatus& status) {
  if (isInternalCommName(name) && set.internal.isSet()) return set.internal.get();
  return deviceNameLookup(set, name, status);
}

CommRT* deviceNameLookup(const CommSet& set, const char* name, RTStatus& status) {
  std::string cut(name != nullptr ? name : "");
  if (cut.size() > kNameCut) cut.resize(kNameCut);
  // The comparison is case-sensitive, unlike that for the internal name; among equal names the
  // comm made first wins.
  for (const CountedPtr<CommRT>& c : set.comms) {
    if (cut == c->GetName()) return c.get();
  }
  status.Format(kRtCommNotSynced, "Comm name (%s) not found", cut.c_str());
  return nullptr;
}

CommRT* cordLookup(const CommSet& set, DefCord cord, RTStatus& status) {
  if (!isInternalCommName(cord.commName)) return deviceCordLookup(set, cord, status);
  // Tested before the internal comm, so a stale controller stamp is reported as such even when no
  // internal comm is set.
  if (!set.StampEquals(cord.controllerStamp)) return fail(status, kNotInSync);
  if (!set.internal.isSet()) {
    status.Format(kRtCommNotSynced, "COMM node(%s) not synced", cord.toText(kCordComm));
    return nullptr;
  }
  return checkCommId(set.internal.get(), cord, status);
}

CommRT* deviceCordLookup(const CommSet& set, DefCord cord, RTStatus& status) {
  if (cord.level < kCordComm) {
    status.Format(kRtNotFound, "Cord(%s) doesn't specifiy a COMM node", cord.toTextAtLevel());
    return nullptr;
  }
  if (!set.StampEquals(cord.controllerStamp)) return fail(status, kNotInSync);
  CommRT* comm = deviceNameLookup(set, cord.commName, status);
  // The name lookup has already put its failure in status.
  if (comm == nullptr) return nullptr;
  return checkCommId(comm, cord, status);
}
