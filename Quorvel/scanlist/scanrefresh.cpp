#include "Quorvel/scanlist/scanrefresh.h"

#include <memory>
#include <string>

#include "mainform/mainsync.h"
#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerrt.h"
#include "model/devicedef.h"
#include "qvtoolslib/logrecord.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/devcommands.h"
#include "runtime/qvnet.h"
#include "runtime/rtqvnetwrapper.h"

namespace {

// Whether the device answers; portError gets the transport's text when the
// request could not go out.
bool lineAnswers(ControllerRT* runtime, DefCord commCord, int32_t address, std::string& portError) {
  DeviceProbe probe;
  const RTStatus status = probeDevice(runtime, commCord, address, probe);
  portError = probe.state == kMBNotSent ? probe.text : std::string();
  return status.IsOk();
}

// A simulated comm has no line to probe: its devices run inside the
// runtime and answer the ident scan itself.
bool simulated(CommDef* comm) {
  COMMPortDef* port = comm != nullptr ? comm->getPortDef() : nullptr;
  return port != nullptr && port->getPortKind() == PK_SIMULATED;
}

bool outOfSync(int32_t code) { return code >= kRtControllerNotSynced && code <= kRtProgramNotSynced; }

// In sync when the device runs the project device's program and the runtime
// knows it; "On-Scan" when the runtime has scanned it.
int32_t syncedStatus(ControllerRT* runtime, DeviceDef* device, const DeviceIdentRecord& ident) {
  uint8_t stamp[16] = {};
  device->getStamp(stamp);
  if (stampHalf(stamp, 1) != ident.stamp) return kScanOnLine;
  DefCord cord;
  device->getCord(cord);
  bool scanned = false;
  RTStatus status = runtime->DevGetStatus(cord, scanned);
  if (outOfSync(status.code)) return kScanOnLine;
  return scanned ? kScanOnScan : kScanInSync;
}

}  // namespace

bool refreshLine(ControllerRT* runtime, DefCord commCord, CommDef* comm, ScanListEntry& line, MsgBase& log) {
  DefCord cord = DefCord::withLevel(commCord, kCordDevice);
  cord.deviceAddress = line.address;
  int32_t index = comm != nullptr ? comm->indexOfAddress(line.address) : -1;
  bool generic = index >= 0 && comm->getDeviceAt(index)->getDevType() == kGenericModbusType;
  line.identified = false;
  if (!simulated(comm) && !lineAnswers(runtime, commCord, line.address, line.portError)) {
    line.status = kScanNotConnected;
    return true;
  }
  line.status = kScanOnLine;
  if (generic) return true;
  RTStatus status = callWithSync(cord, runtime, [&] {
    line.ident = DeviceIdentRecord{};
    return runtime->CommScanIdent(cord, line.address, line.ident);
  });
  if (status.IsOk()) {
    line.identified = true;
    DeviceDef* device = lineDevice(comm, line);
    if (device != nullptr) line.status = syncedStatus(runtime, device, line.ident);
    return true;
  }
  if (status.code == kRtCommNotSynced) return false;
  line.status = kScanNotConnected;
  log.Log(kLogW1, "Dev(%d) Scan err(%s).", line.address, status.text);
  return true;
}

RTStatus probeDevice(ControllerRT* runtime, DefCord cord, int32_t address, DeviceProbe& probe) {
  return callWithSync(cord, runtime, [&] {
    // The runtime's own status goes back as it is: an out-of-sync answer
    // must reach callWithSync.
    std::unique_ptr<RTqvNetWrapper> net(newRTqvNetWrapper(runtime, cord, RuntimeCall()));
    RTStatus status;
    cmdProbeDevice(status, net.get(), address, probe);
    const RTStatus rt = net != nullptr ? net->LastRuntimeStatus() : rtStatusOk;
    if (rt.IsOk()) return status;
    probe = DeviceProbe{};
    probe.text = rt.text;
    return rt;
  });
}
