/*
 * Drives a serial port that opens itself on first use. Configure only stores the settings and
 * closes the line; Write, Purge, StartReceive and the modem line calls go through openPort, which
 * turns the port name into a device path and opens it. Receiving runs in RxThread, which is handed
 * the descriptor and the caller's sink, so it is stopped before the descriptor is closed. Failures
 * leave their text in one shared buffer, which GetErrorText returns.
 */
#include "qvtoolslib/commport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/serialline.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/toolsettings.h"
#include "tools_src/rxthread.h"

namespace {

constexpr int kErrorSize = 1024;
const char* const kParityNames[] = {"None", "Odd", "Even", "Mark", "Space"};
const char* const kStopBitNames[] = {"1", "1.5", "2"};

class CommPortImpl : public CommPort {
 public:
  CommPortImpl() = default;
  ~CommPortImpl() override {
    // The receiver works on fd_, so it has to stop before the descriptor is closed.
    rx_.StopReceiving(500);
    closeHandle();
  }
  CommPortImpl(const CommPortImpl&) = delete;
  CommPortImpl& operator=(const CommPortImpl&) = delete;

  bool StartThread() { return rx_.Start(1000); }

  void Configure(const char* port, int32_t baud, char parity, int32_t dataBits, int32_t stopBits,
                 int32_t timeOutMs) override {
    cfg_.Set(port, baud, parity, dataBits, stopBits, timeOutMs);
    // Closing makes the next call that needs the port open it with the new settings.
    ClosePort();
  }

  const char* GetConfigText() override {
    // A value outside the name tables falls back to their first entry, so the lookups below stay
    // in range.
    int parity = cfg_.parity >= 0 && cfg_.parity <= 4 ? cfg_.parity : 0;
    int stop = cfg_.stopBits >= 0 && cfg_.stopBits <= 2 ? cfg_.stopBits : 0;
    // Port COM1 at 9600 baud, no parity, 8 data bits and stop index 0 gives "COM1  9600-N-8-1".
    formatToBuffer(configText_, sizeof configText_, "%s  %d-%c-%01d-%s", cfg_.port, cfg_.baud,
                   kParityNames[parity][0], cfg_.dataBits, kStopBitNames[stop]);
    return configText_;
  }

  void ClosePort() override {
    if (!open_) return;
    rx_.StopReceiving(500);
    closeHandle();
  }

  // The result tells only whether the port is open; a purge that fails leaves its text for
  // GetErrorText.
  bool Purge() override {
    if (!openPort()) return false;
    char sys[256];
    if (!platform::purgeSerialLine(fd_, sys, sizeof sys)) setError(sys);
    return true;
  }

  bool Write(const uint8_t* bytes, int count, const char** errText) override {
    char sys[256];
    bool ok = openPort();
    if (ok && bytes != nullptr && count > 0) {
      // 100 ms plus two factors a byte: 4 ms at 9600 baud, 2 ms from 19200 up.
      int timeoutMs = 100 + 2 * writeFactor_ * count;
      ok = platform::writeSerialLine(fd_, bytes, count, timeoutMs, sys, sizeof sys);
      if (!ok) setError(sys);
    }
    // The caller gets a pointer into this object, whose text the next error overwrites.
    if (!ok && errText != nullptr) *errText = error_;
    return ok;
  }

  void StartReceive(CommSink* sink, int readSize, int gapMs) override {
    if (!openPort()) {
      // A port that does not open is reported to the sink at once, on the caller's own thread.
      if (sink != nullptr) sink->RxError(4, error_);
      return;
    }
    // A gap below 1 ms means the time-out from the configuration.
    gapSet_ = gapMs < 1 ? cfg_.timeOut : gapMs;
    rx_.Arm(fd_, sink, readSize, gapSet_, frameEndUs());
  }

  void StopReceive() override { rx_.StopReceiving(500); }
  bool InputWaiting() override { return open_ && platform::serialLineHasInput(fd_); }

  bool SetDTR(bool on) override { return modemLine(true, on); }
  bool SetRTS(bool on) override { return modemLine(false, on); }
  const char* GetErrorText() override { return error_; }

 private:
  bool modemLine(bool dtr, bool on) {
    if (!openPort()) return false;
    char sys[256];
    if (platform::setSerialModemLine(fd_, dtr, on, sys, sizeof sys)) return true;
    setError(sys);
    return false;
  }

  // 3.5 characters at the line's speed: start bit, data bits, parity and
  // stop bits each.
  int frameEndUs() const {
    const int bits = 1 + cfg_.dataBits + (cfg_.parity != 0 ? 1 : 0) + (cfg_.stopBits == 2 ? 2 : 1);
    // Computed in 64 bits and rounded up. At 9600 baud with 8 data bits, no parity and one stop
    // bit a character has 10 bits, so 35000000 / 9600 gives 3646 microseconds.
    const int64_t us = (35LL * bits * 1000000 / 10 + cfg_.baud - 1) / cfg_.baud;
    return us < 1 ? 1 : static_cast<int>(us);
  }

  void setError(const char* systemText) {
    formatToBuffer(error_, sizeof error_, "Communication error:(%s).", systemText);
  }

  bool openPort() {
    if (open_) return true;
    char path[256];
    char sys[256];
    if (!commPortDevicePath(cfg_.port, path, sizeof path)) {
      setError("No such file or directory");
      return false;
    }
    // Both writeFactor_ and frameEndUs divide by the baud rate, so 0 must not get past this point.
    if (cfg_.baud < 1) {
      setError("Invalid argument");
      return false;
    }
    platform::SerialSettings s{cfg_.baud, cfg_.parity, cfg_.dataBits, cfg_.stopBits};
    fd_ = platform::openSerialLine(path, s, sys, sizeof sys);
    if (fd_ < 0) {
      setError(sys);
      return false;
    }
    // Slower lines get more time: 1200 baud gives 12199 / 1200 = 10, which Write turns into 20 ms
    // a byte.
    writeFactor_ = (cfg_.baud + 10999) / cfg_.baud;
    gapSet_ = cfg_.timeOut;
    open_ = true;
    return true;
  }

  void closeHandle() {
    if (fd_ >= 0) {
      char sys[256];
      platform::purgeSerialLine(fd_, sys, sizeof sys);
      platform::closeSerialLine(fd_);
    }
    // With fd_ at -1 a second call does nothing, as when the destructor runs after ClosePort.
    fd_ = -1;
    open_ = false;
  }

  bool open_ = false;
  int fd_ = -1;
  int32_t writeFactor_ = 2;
  CommCfgDef cfg_;
  char error_[kErrorSize] = {};
  char configText_[128] = {};
  int32_t gapSet_ = -1;
  RxThread rx_;
};

}  // namespace

void CommCfgDef::Set(const char* portName, int32_t baudRate, char parityLetter, int32_t data, int32_t stop,
                     int32_t gapMs) {
  copyString(port, portName != nullptr ? portName : "", sizeof port);
  baud = baudRate;
  // The numbers are indexes into kParityNames; any other letter means no parity.
  switch (parityLetter) {
    case 'E': case 'e': parity = 2; break;
    case 'M': case 'm': parity = 3; break;
    case 'O': case 'o': parity = 1; break;
    case 'S': case 's': parity = 4; break;
    default: parity = 0; break;
  }
  // Held to 5 to 8 bits; anything below 6 becomes 5.
  dataBits = data < 6 ? 5 : (data > 8 ? 8 : data);
  // An index into kStopBitNames: 2 stands for two stop bits, and every other request becomes 0,
  // one stop bit.
  stopBits = stop == 2 ? 2 : 0;
  timeOut = gapMs;
}

bool commPortDevicePath(const char* name, char* path, int size) {
  if (name == nullptr || path == nullptr || size < 1) return false;
  if (name[0] == '/') {
    copyString(path, name, size);
    return true;
  }
  // The digit test is needed because strtol would also take blanks or a sign after "COM".
  if (std::strncmp(name, "COM", 3) != 0 || !std::isdigit(static_cast<unsigned char>(name[3]))) return false;
  char* end = nullptr;
  long n = std::strtol(name + 3, &end, 10);
  if (*end != 0 || n < 1 || n > 256) return false;
  char def[32];
  // COM numbers start at 1 and the devices at 0, so COM1 is /dev/ttyS0 unless the setting of that
  // name says otherwise.
  std::snprintf(def, sizeof def, "/dev/ttyS%ld", n - 1);
  readToolSetting("SerialPorts", name, def, path, size);
  // Only an absolute path counts, so a setting with any other text makes the name fail.
  return path[0] == '/';
}

CommPort* newCommPort() {
  CommPortImpl* port = new (std::nothrow) CommPortImpl();
  if (port != nullptr) port->StartThread();
  return port;
}
