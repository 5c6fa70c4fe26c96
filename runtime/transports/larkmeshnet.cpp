/*
 * Wraps a CommNet serial line so that it serves as a Lark MESH radio port. Transactions, locking
 * and closing go straight to the inner line; what is added is the port set-up and a name built
 * from port and MAC address. The constructor and SetServer both go through setUp, so a port set
 * either way runs at the same fixed speed and time-out.
 */
#include "runtime/larkmeshnet.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/textutil.h"
#include "runtime/commnet.h"

namespace {

constexpr int32_t kRadioBaud = 19200;
constexpr int32_t kRadioTimeoutMs = 500;

// Base 16 is chosen only on a 0x prefix, so "0x1F" and "31" both give 31, while "010" gives 10 and
// is not read as octal. Null gives 0, as does text without a leading number.
int32_t parseMac(const char* text) {
  if (text == nullptr) return 0;
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return static_cast<int32_t>(std::strtol(text, nullptr, hex ? 16 : 10));
}

class LarkmeshNetImpl : public LarkmeshNet {
 public:
  LarkmeshNetImpl(CommNet* inner, const char* portName, int32_t macAddress) : inner_(inner) {
    setUp(portName, macAddress);
  }

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs) override {
    return inner_->Transaction(address, pdu, length, wait, timeoutMs);
  }
  MBResult* SizedTransaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs,
                             int32_t replyPduLength) override {
    return inner_->SizedTransaction(address, pdu, length, wait, timeoutMs, replyPduLength);
  }
  const uint8_t* GetLastRequest(int32_t& length) override { return inner_->GetLastRequest(length); }
  const uint8_t* GetLastResponse(int32_t& length) override { return inner_->GetLastResponse(length); }
  void Close() override { inner_->Close(); }
  void Lock() override { inner_->Lock(); }
  void Unlock() override { inner_->Unlock(); }
  // The text lives in nameText_ and is rewritten by the next call. Port COM3 with address 31 gives
  // "Lark MESH(COM3/001f)".
  const char* GetName() override {
    formatToBuffer(nameText_, sizeof nameText_, "Lark MESH(%s/%04x)", portName_, static_cast<unsigned>(macAddress_));
    return nameText_;
  }
  // Only the name and id of the settings are used; their speed and time-out are ignored in favour
  // of the radio constants.
  void SetServer(const qvNetSettings& settings) override { setUp(settings.name, parseMac(settings.id)); }

 private:
  void setUp(const char* portName, int32_t macAddress) {
    copyString(portName_, portName != nullptr ? portName : "", sizeof portName_);
    macAddress_ = macAddress;
    inner_->SetPort(portName_, kRadioBaud, kRadioTimeoutMs);
  }

  CountedPtr<CommNet> inner_;
  char portName_[256] = {};
  int32_t macAddress_ = 0;
  char nameText_[256] = {};
};

}  // namespace

LarkmeshNet* newLarkmeshNet(const char* portName, int32_t macAddress) {
  CommNet* inner = newCommNet();
  // The constructor calls SetPort through the inner line at once, so a null one must be turned
  // away here.
  if (inner == nullptr) return nullptr;
  return new (std::nothrow) LarkmeshNetImpl(inner, portName, macAddress);
}
