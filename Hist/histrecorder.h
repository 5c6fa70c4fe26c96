// The history recorder: keeps, in memory, the recent history of every device
// that a runtime scans or simulates. Devices register with their point
// names and hand over each fresh set of values; a thread turns the values of
// each recording interval into one record per device and keeps the last 8
// hours within 10,000,000 bytes; readers get a device's history packed as a
// history blob.
#pragma once

#include <cstdint>

#include "Hist/histscanrequests.h"
#include "Hist/histtypes.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/namelist.h"

class HistRecorderRT {
 public:
  virtual ~HistRecorderRT() = default;
  // Registers a device (replacing any history under the key). runtime is
  // the device's runtime, none for a simulated device; the recorder holds it
  // while the device is registered and calls it only with its own lock
  // released (so a runtime may call in while holding its own locks). Calls
  // reach runtimes in the order the recorder decided them; when another
  // thread is delivering calls at the time, that thread makes these too.
  virtual void AddDevice(const CountedPtr<HistScanRequests>& runtime, const HistDeviceKey& key,
                         const NameList& pointNames) = 0;
  // Forgets the device and its history; an unknown key does nothing.
  virtual void RemoveDevice(const HistDeviceKey& key) = 0;
  // One sample: one value per point, in point order. Ignored while not
  // recording and for an unknown key.
  virtual void AddData(const HistDeviceKey& key, const float* values) = 0;
  // The device stopped delivering: its next sample starts a new segment.
  virtual void CloseDevice(const HistDeviceKey& key) = 0;
  // Starts recording every intervalSeconds. passive: the recorder records
  // what devices deliver but asks no device runtime to scan.
  virtual void Start(int32_t intervalSeconds, bool passive) = 0;
  // Writes what was gathered as a last record and stops recording.
  virtual void Stop() = 0;
  // A new history blob of the device's history in the window, at the time
  // step dt seconds, holding the named points (matched ignoring case, in the
  // caller's order); the empty blob for an unknown key or no matching point.
  virtual Blob* GetHistData(const HistDeviceKey& key, const HistTimeSpan& window, int32_t dt,
                            const NameList& pointNames) = 0;
  virtual bool IsRecording() = 0;
};

// The program's one recorder, set by createHistRecorder and kept until the
// program ends.
extern CountedPtr<HistRecorderRT> g_histRecorder;
// Makes the recorder, starts its thread and stores it in g_histRecorder.
void createHistRecorder();
