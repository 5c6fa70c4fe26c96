// The configuration records of a network-controller server. Only their
// layout and defaults are fixed by the server; the meanings are its own.
//
// ServerConfig, record 3006 version 104: four entries {byte flag, 256 text
// bytes}; entry 0 travels as record 3009 version 100 {byte flag, u32 n, n
// bytes: a scrambled container of the 256 text bytes} and is a secret (it
// is never logged or shown), entries 1 to 3 as record 3008 version 100;
// then record 3019 version 100 {byte, float} and a final u32.
// ServerAddressConfig, record 3018 version 100: four texts of at most 32
// characters, an i32.
#pragma once

#include <cstdint>

#include "qvtoolslib/pstream.h"

inline constexpr int32_t kServerConfigTag = 3006;
inline constexpr int32_t kServerConfigVersion = 104;
inline constexpr int32_t kServerEntryTag = 3008;
inline constexpr int32_t kServerSecretEntryTag = 3009;
inline constexpr int32_t kServerOptionTag = 3019;
inline constexpr int32_t kServerAddressTag = 3018;
inline constexpr int32_t kServerSubRecordVersion = 100;
inline constexpr int32_t kServerEntryCount = 4;
inline constexpr int32_t kServerEntryTextSize = 256;
// Entry 3 holds the host of the server's time source.
inline constexpr int32_t kServerTimeHostEntry = 3;

// Key store place of the time source's host that new configurations carry;
// without it "localhost" (no public host is built in).
inline constexpr const char kNcServerKey[] = "SOFTWARE\\Brackwen\\Quorvel\\NCServer";
inline constexpr const char kNcServerTimeHostValue[] = "TimeServer";
inline constexpr const char kNcServerDefaultTimeHost[] = "localhost";

// The time source's host of the key store (read at every call), cut to
// size - 1 characters.
void ncTimeServerHost(char* out, int32_t size);

class ServerConfig {
 public:
  // The defaults, entry 3 holding the key store's time source.
  ServerConfig();
  // The defaults with the given time source host.
  explicit ServerConfig(const char* timeServerHost);
  ~ServerConfig();  // wipes the secret entry
  ServerConfig(const ServerConfig& other);
  ServerConfig& operator=(const ServerConfig& other);

  // An entry's text, empty while its flag is clear (index 0 to 3).
  const char* Text(int32_t index) const;
  bool Flag(int32_t index) const;
  // Sets the text (cut to 255 characters) and the flag.
  void SetText(int32_t index, const char* text);
  void Clear(int32_t index);

  uint8_t optionByte = 0;   // record 3019
  float optionValue = 0;
  uint32_t finalValue = 0;

  // Writes record 3006 version 104 as a child of parent.
  void save(pStreamW& parent) const;
  // Reads record r: version 102 or less changes nothing; 103 reads the
  // entries and sets the final value 0; 104 on reads all. False for an
  // empty record.
  bool load(pStreamR& r);

 private:
  struct Entry {
    uint8_t flag = 0;
    char text[kServerEntryTextSize] = {};
  };
  void saveEntry(pStreamW& parent, int32_t index) const;
  void loadEntry(pStreamR& parent, int32_t index);
  Entry entries_[kServerEntryCount];
};

struct ServerAddressConfig {
  static constexpr int32_t kTextSize = 33;  // 32 characters and the NUL
  char text[4][kTextSize] = {};
  int32_t value = -1;

  void save(pStreamW& parent) const;
  // Reads the record r holds (any tag); texts longer than 32 characters
  // are cut. False for an empty record.
  bool load(pStreamR& r);
};
