/*
 * Saves and loads the server's settings as nested tagged records and looks up the default time
 * source. ServerConfig::save opens the 3006 record and writes the four entries, the option record
 * and the final value in that order; load reads them back in the same order, stopping early for
 * older versions. saveEntry and loadEntry are the pair for one entry, with entry 0 passing through
 * ScrambledContainer on the way out. loadEntry wipes its temporary clear copies once the entry is
 * stored.
 */
#include "RemoteQV/serverconfig.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "qvtoolslib/registry.h"
#include "qvtoolslib/scrambled.h"
#include "qvtoolslib/textutil.h"

namespace {

// Containers of the 256 text bytes are 512 bytes; anything far above is no
// entry of ours.
constexpr uint32_t kMostContainer = 4096;

bool validIndex(int32_t index) { return index >= 0 && index < kServerEntryCount; }

// Writes through a volatile pointer so that the compiler keeps the stores even when the memory is
// about to go away, as in the destructor.
void wipe(void* bytes, size_t n) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) p[i] = 0;
}

}  // namespace

void ncTimeServerHost(char* out, int32_t size) {
  // The default goes in first, so a missing key, a missing value or an empty string leaves a
  // usable host in out.
  copyString(out, kNcServerDefaultTimeHost, size);
  try {
    RegistryKey key;
    key.Open(2, kNcServerKey);
    char* text = nullptr;
    if (key.ReadString(kNcServerTimeHostValue, text) != 1) return;
    if (text[0] != '\0') copyString(out, text, size);
    delete[] text;
  } catch (const char*) {
    // No key: the default stays.
  }
}

ServerConfig::ServerConfig() {
  char host[kServerEntryTextSize];
  ncTimeServerHost(host, sizeof host);
  SetText(kServerTimeHostEntry, host);
}

ServerConfig::ServerConfig(const char* timeServerHost) { SetText(kServerTimeHostEntry, timeServerHost); }

ServerConfig::~ServerConfig() { wipe(&entries_[0], sizeof entries_[0]); }

ServerConfig::ServerConfig(const ServerConfig& other) = default;
ServerConfig& ServerConfig::operator=(const ServerConfig& other) = default;

const char* ServerConfig::Text(int32_t index) const {
  if (!validIndex(index) || entries_[index].flag == 0) return "";
  return entries_[index].text;
}

bool ServerConfig::Flag(int32_t index) const { return validIndex(index) && entries_[index].flag != 0; }

void ServerConfig::SetText(int32_t index, const char* text) {
  if (!validIndex(index)) return;
  // Clears all 256 bytes first, because saveEntry writes the whole buffer: after a long text, a
  // shorter one would otherwise leave the old tail in the record.
  wipe(entries_[index].text, sizeof entries_[index].text);
  copyString(entries_[index].text, text != nullptr ? text : "", kServerEntryTextSize);
  entries_[index].flag = 1;
}

void ServerConfig::Clear(int32_t index) {
  if (!validIndex(index)) return;
  wipe(&entries_[index], sizeof entries_[index]);
}

void ServerConfig::saveEntry(pStreamW& parent, int32_t index) const {
  const Entry& e = entries_[index];
  if (index != 0) {
    pStreamWChild w(parent, kServerEntryTag, kServerSubRecordVersion);
    w.PutByte(e.flag);
    w.Write(e.text, kServerEntryTextSize);
    return;
  }
  pStreamWChild w(parent, kServerSecretEntryTag, kServerSubRecordVersion);
  w.PutByte(e.flag);
  int32_t n = 0;
  std::unique_ptr<uint8_t[]> box(
      ScrambledContainer::Encode(reinterpret_cast<const uint8_t*>(e.text), kServerEntryTextSize, &n));
  // Without a container the length 0 is written and nothing after it; loadEntry takes that as an
  // empty text and still keeps the flag.
  if (!box) n = 0;
  w.PutUInt(static_cast<uint32_t>(n));
  if (n > 0) w.Write(box.get(), n);
}

void ServerConfig::loadEntry(pStreamR& parent, int32_t index) {
  pStreamR r(parent);
  Entry e;
  r.ReadChar(e.flag);
  // The record's own tag picks the form, not index, so an entry 0 stored as a plain 3008 record
  // loads as well.
  if (r.Tag() != kServerSecretEntryTag) {
    r.ReadBytes(e.text, kServerEntryTextSize);
  } else {
    uint32_t n = 0;
    r.ReadUInt(n);
    // The count is bounded by the record's bytes; a container that is cut,
    // too long or does not decode gives an empty text.
    if (n > 0 && n <= kMostContainer && n <= static_cast<uint32_t>(r.Remaining())) {
      int32_t length = 0;
      int32_t error = 0;
      std::unique_ptr<uint8_t[]> text(
          ScrambledContainer::Decode(r.Cursor(), static_cast<int32_t>(n), &length, &error));
      if (text && error == ScrambledContainer::kOk) {
        std::memcpy(e.text, text.get(), static_cast<size_t>(std::min(length, kServerEntryTextSize)));
        wipe(text.get(), static_cast<size_t>(length));
      }
    }
  }
  // The stored bytes need not hold a terminator; this forces one, as Text() hands the buffer out
  // as a C string.
  e.text[kServerEntryTextSize - 1] = '\0';
  entries_[index] = e;
  wipe(&e, sizeof e);
}

void ServerConfig::save(pStreamW& parent) const {
  pStreamWChild w(parent, kServerConfigTag, kServerConfigVersion);
  for (int32_t i = 0; i < kServerEntryCount; ++i) saveEntry(w, i);
  {
    pStreamWChild o(w, kServerOptionTag, kServerSubRecordVersion);
    o.PutByte(optionByte);
    o.PutFloat(optionValue);
  }
  w.PutUInt(finalValue);
}

bool ServerConfig::load(pStreamR& r) {
  if (r.IsEmpty()) return false;
  if (r.Version() <= 102) return true;
  for (int32_t i = 0; i < kServerEntryCount; ++i) loadEntry(r, i);
  if (r.Version() == 103) {
    // Version 103 is read without an option record: optionByte and optionValue keep what they
    // held.
    finalValue = 0;
    return true;
  }
  {
    pStreamR o(r);
    uint8_t b = 0;
    float f = 0;
    o.ReadChar(b);
    o.ReadFloat(f);
    optionByte = b;
    optionValue = f;
  }
  uint32_t last = 0;
  r.ReadUInt(last);
  finalValue = last;
  return true;
}

void ServerAddressConfig::save(pStreamW& parent) const {
  pStreamWChild w(parent, kServerAddressTag, kServerSubRecordVersion);
  for (const char* t : text) w.PutString(t);
  w.PutInt(value);
}

bool ServerAddressConfig::load(pStreamR& r) {
  if (r.IsEmpty()) return false;
  ServerAddressConfig c;
  for (char* t : c.text) r.ReadString(t, kTextSize);
  r.ReadInt(c.value);
  *this = c;
  return true;
}
