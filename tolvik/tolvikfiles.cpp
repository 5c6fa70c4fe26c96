/*
 * Turns the utility's settings structs into byte images and back, and keeps a typed port path in
 * the per-user key store. On the way out a Writer collects a struct's fields and save hands over
 * the whole image; on the way in readAll loads the file and a Reader fills the struct. No field
 * carries a name or an offset, so a write function and its read function must list the same fields
 * in the same sequence.
 */
#include "tolvik/tolvikfiles.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/keystore.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool readAll(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Writes fields in turn into a byte image.
class Writer {
 public:
  void i32(int32_t v) {
    uint8_t b[4];
    putU32LE(static_cast<uint32_t>(v), b);
    bytes.insert(bytes.end(), b, b + 4);
  }
  void u8(uint8_t v) { bytes.push_back(v); }
  // A fixed array: the text, then NULs up to the size (the last byte is
  // always a NUL).
  void text(const char* t, int32_t size) {
    // At most size - 1 characters are taken, which leaves room for the NUL. With a size of 256,
    // "localhost" gives 9 characters and 247 NULs, and a text of 300 is cut to 255 and one NUL.
    const int32_t n = static_cast<int32_t>(strnlen(t, static_cast<size_t>(size - 1)));
    bytes.insert(bytes.end(), t, t + n);
    bytes.insert(bytes.end(), static_cast<size_t>(size - n), 0);
  }
  Bytes bytes;
};

// Reads fields in turn; each field is taken only when all its bytes are
// there, and after the first that is not, none is.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
  bool i32(int32_t& v) {
    if (!take(4)) return false;
    v = static_cast<int32_t>(fromWire32(p_ - 4));
    return true;
  }
  bool u8(uint8_t& v) {
    if (!take(1)) return false;
    v = p_[-1];
    return true;
  }
  bool text(char* out, int32_t size) {
    if (!take(static_cast<size_t>(size))) return false;
    std::memcpy(out, p_ - size, static_cast<size_t>(size));
    out[size - 1] = '\0';  // a file's text always ends inside its array
    return true;
  }

 private:
  bool take(size_t n) {
    // stopped_ keeps a later, smaller field from being filled out of the leftovers of a larger
    // one: with 3 bytes left an i32 fails, and a u8 after it fails too.
    if (stopped_ || left_ < n) return !(stopped_ = true);
    p_ += n;
    left_ -= n;
    return true;
  }
  const uint8_t* p_;
  size_t left_;
  bool stopped_ = false;
};

bool save(const std::string& path, const Bytes& bytes, bool privateFile) {
  return platform::replaceFile(path, bytes.data(), bytes.size(), nullptr, privateFile);
}

}  // namespace

void readTolvikSettings(const std::string& path, TolvikSettings& s) {
  Bytes file;
  // Below 12 bytes there is no whole header, and the subtraction file.size() - 12 further down
  // would wrap round.
  if (!readAll(path, file) || file.size() < 12) return;
  // Neither tag nor version is checked; the body is what the header says,
  // within what the file holds.
  size_t body = fromWire32(file.data() + 8);
  if (body > file.size() - 12) body = file.size() - 12;
  // The chain stops at the first field the body cannot fill. A body of 280 bytes holds four
  // numbers (16), the gateway host (to 272), gatewayPort (to 276) and commKind (to 280), so base
  // and all after it keep their earlier values.
  Reader r(file.data() + 12, body);
  (void)(r.i32(s.portIndex) && r.i32(s.baudIndex) && r.i32(s.tabIndex) && r.i32(s.deviceAddress) &&
      r.text(s.gatewayHost, kTolvikTextSize) && r.i32(s.gatewayPort) && r.i32(s.commKind) && r.i32(s.base) &&
      r.text(s.veyNetUser, kTolvikTextSize) && r.text(s.veyNetPassword, kTolvikTextSize) &&
      r.text(s.veyNetHost, kTolvikTextSize) && r.i32(s.veyNetPort) && r.i32(s.veyNetId) && r.u8(s.deviceFlag));
}

bool writeTolvikSettings(const std::string& path, const TolvikSettings& s) {
  Writer w;
  w.i32(kTolvikSettingsTag);
  w.i32(kTolvikSettingsVersion);
  // Must equal the bytes written below, since the reader takes no more than this: nine numbers
  // (36), four texts (1024) and one flag byte make 1061. A field added at the end needs the
  // constant raised with it.
  w.i32(kTolvikSettingsBodySize);
  w.i32(s.portIndex);
  w.i32(s.baudIndex);
  w.i32(s.tabIndex);
  w.i32(s.deviceAddress);
  w.text(s.gatewayHost, kTolvikTextSize);
  w.i32(s.gatewayPort);
  w.i32(s.commKind);
  w.i32(s.base);
  w.text(s.veyNetUser, kTolvikTextSize);
  w.text(s.veyNetPassword, kTolvikTextSize);
  w.text(s.veyNetHost, kTolvikTextSize);
  w.i32(s.veyNetPort);
  w.i32(s.veyNetId);
  w.u8(s.deviceFlag);
  return save(path, w.bytes, true);  // holds the VeyNet password
}

// This file has no header, so its fields start at byte 0 and a new one can go only at the end
// without shifting those of existing files. A full file is 4 + 4 + 2048 = 2056 bytes.
bool readMBGeneral(const std::string& path, MBGeneralSettings& s) {
  Bytes f;
  if (!readAll(path, f)) return false;
  Reader r(f.data(), f.size());
  (void)(r.i32(s.functionCode) && r.i32(s.reserved) && r.text(s.data, kMBGeneralDataSize));
  return true;
}

bool writeMBGeneral(const std::string& path, const MBGeneralSettings& s) {
  Writer w;
  w.i32(s.functionCode);
  w.i32(s.reserved);
  w.text(s.data, kMBGeneralDataSize);
  return save(path, w.bytes, false);
}

bool readMBReadRegs(const std::string& path, MBReadRegsSettings& s) {
  Bytes f;
  if (!readAll(path, f)) return false;
  Reader r(f.data(), f.size());
  (void)(r.i32(s.functionIndex) && r.i32(s.startRegister) && r.i32(s.count) && r.i32(s.display));
  return true;
}

bool writeMBReadRegs(const std::string& path, const MBReadRegsSettings& s) {
  Writer w;
  w.i32(s.functionIndex);
  w.i32(s.startRegister);
  w.i32(s.count);
  w.i32(s.display);
  return save(path, w.bytes, false);
}

bool readMBWriteReg(const std::string& path, MBWriteRegSettings& s) {
  Bytes f;
  if (!readAll(path, f)) return false;
  Reader r(f.data(), f.size());
  (void)(r.i32(s.registerNumber) && r.i32(s.value) && r.i32(s.functionIndex) && r.i32(s.count) && r.i32(s.width));
  return true;
}

bool writeMBWriteReg(const std::string& path, const MBWriteRegSettings& s) {
  Writer w;
  w.i32(s.registerNumber);
  w.i32(s.value);
  w.i32(s.functionIndex);
  w.i32(s.count);
  w.i32(s.width);
  return save(path, w.bytes, false);
}

bool readServerGatewaySettings(const std::string& path, ServerGatewaySettings& s) {
  Bytes f;
  if (!readAll(path, f)) return false;
  Reader r(f.data(), f.size());
  (void)(r.i32(s.port) && r.text(s.user, kTolvikTextSize) && r.text(s.password, kTolvikTextSize));
  return true;
}

bool writeServerGatewaySettings(const std::string& path, const ServerGatewaySettings& s) {
  Writer w;
  w.i32(s.port);
  w.text(s.user, kTolvikTextSize);
  w.text(s.password, kTolvikTextSize);
  return save(path, w.bytes, true);  // holds the gateway's password
}

std::string tolvikFilePath(const char* name) { return std::string(getModulePathPart(kPathDrive | kPathFolder)) + name; }

namespace {

const char* const kPortPathValue = "SerialPortPath";

std::string portPathKey(const std::string& appName) {
  return "HKEY_CURRENT_USER\\SOFTWARE\\Brackwen\\Quorvel\\" + appName;
}

}  // namespace

// An unreadable store, a missing key, a missing value and a value that is not text all give the
// same empty answer, so the caller cannot tell them apart.
std::string readTolvikPortPath(const std::string& appName) {
  platform::KeyStore store;
  std::string error;
  if (!platform::loadKeyStore(platform::keyStorePath(), &store, &error)) return "";
  const platform::KeyValues* values = store.Find(portPathKey(appName));
  if (values == nullptr) return "";
  const auto found = values->find(kPortPathValue);
  return found != values->end() && found->second.kind == platform::KeyValueKind::Text ? found->second.text : "";
}

bool writeTolvikPortPath(const std::string& appName, const std::string& path, std::string* error) {
  const std::string file = platform::keyStorePath();
  platform::KeyStore store;
  // A failed load ends here, before any save, so that a store that could not be read is not
  // overwritten with one holding this value alone.
  if (!platform::loadKeyStore(file, &store, error)) return false;
  const platform::KeyValues* values = store.Find(portPathKey(appName));
  // Nothing kept and nothing to keep: the store is left as it is.
  if (path.empty() && (values == nullptr || values->find(kPortPathValue) == values->end())) return true;
  if (!store.SetText(portPathKey(appName), kPortPathValue, path)) {
    if (error != nullptr) *error = "The port \"" + path + "\" cannot be kept in the key store.";
    return false;
  }
  return platform::saveKeyStore(file, store, error);
}
