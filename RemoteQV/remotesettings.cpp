/*
 * Writes and reads the connection settings as one tagged record; save and load must go through the
 * fields in the same order.
 */
#include "RemoteQV/remotesettings.h"

void RemoteControllerSettings::save(pStreamW& parent) const {
  pStreamWChild w(parent, kRemoteSettingsTag, kRemoteSettingsVersion);
  w.PutString(host);
  w.PutInt(port);
  w.PutInt(cloudFlag);
  w.PutString(cloudName);
  w.PutInt(timeOutMs);
  w.PutString(serverName);
  w.PutInt(option1);
  w.PutInt(option2);
}

bool RemoteControllerSettings::load(pStreamR& r) {
  if (r.IsEmpty() || r.Tag() != kRemoteSettingsTag) return false;
  // Read into a fresh object, so no value from before the call survives in a field the record
  // lacks.
  RemoteControllerSettings s;
  r.ReadString(s.host, kTextSize);
  r.ReadInt(s.port);
  r.ReadInt(s.cloudFlag);
  r.ReadString(s.cloudName, kTextSize);
  r.ReadInt(s.timeOutMs);
  r.ReadString(s.serverName, kTextSize);
  // Older records end here: the two fields stay 0.
  if (r.Version() >= 101) {
    r.ReadInt(s.option1);
    r.ReadInt(s.option2);
  }
  *this = s;
  return true;
}
