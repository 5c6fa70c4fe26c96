// The connection settings of a remote controller, record 17101 version 101.
// Only the layout is fixed by the record: {text, i32, i32, text, i32, text}
// and from version 101 {i32, i32}; texts are stream strings of at most 256
// characters. The meanings below are ours; nothing stores the record yet.
#pragma once

#include <cstdint>

#include "qvtoolslib/pstream.h"

inline constexpr int32_t kRemoteSettingsTag = 17101;
inline constexpr int32_t kRemoteSettingsVersion = 101;

struct RemoteControllerSettings {
  static constexpr int32_t kTextSize = 257;  // 256 characters and the NUL
  char host[kTextSize] = {};
  int32_t port = 0;
  int32_t cloudFlag = 0;
  char cloudName[kTextSize] = {};
  int32_t timeOutMs = 0;
  char serverName[kTextSize] = {};
  int32_t option1 = 0;  // from version 101
  int32_t option2 = 0;

  // Writes the record (newest version) as a child of parent.
  void save(pStreamW& parent) const;
  // Reads the record r holds: false, and nothing changed, for another tag;
  // an older version sets the last two fields to 0, and a field the record
  // is too short for reads as 0 or empty.
  bool load(pStreamR& r);
};
