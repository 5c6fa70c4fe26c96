/*
 * Sends each Modbus request as an HTTP GET to a server and turns the text that comes back into an
 * MBResult. A transaction logs in first when there is no session, builds the write path for device
 * or driver mode, fetches it, and hands the answer to readVeyNetAnswer. New settings or a denied
 * access drop the session, so the next transaction logs in again. One lock guards the settings,
 * buffers and error text, while the transaction counter is atomic because it belongs to the
 * process and not to one object.
 */
#include "runtime/veynet.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "qvtoolslib/clock.h"
#include "qvtoolslib/httpclient.h"
#include "qvtoolslib/jsoninterp.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/logrecord.h"
#include "qvtoolslib/mbframe.h"
#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/md5hash.h"
#include "qvtoolslib/msgmgr.h"
#include "qvtoolslib/textutil.h"
#include "runtime/transports/netresult.h"
#include "runtime/transports/veynetanswer.h"

namespace {

constexpr int kVeyNetTextSize = 256;
constexpr int kAnswerSize = 262144;
constexpr int32_t kFrameSize = 1024;
constexpr int32_t kDriverFrameLimit = 528;
constexpr int kResendPauseMs = 200;

std::atomic<uint32_t> nextTransactionId{1};

// The counter runs in 32 bits and only its low 16 are taken, so 65535 is followed by 0.
uint16_t takeTransactionId() { return static_cast<uint16_t>(nextTransactionId.fetch_add(1)); }

std::string hexOf(const uint8_t* bytes, int32_t count) {
  // One character beyond the digits is lent to bytesToHex and cut off again: 2 bytes use 5
  // characters and return 4.
  std::string text(static_cast<size_t>(count) * 2 + 1, '\0');
  bytesToHex(text.data(), static_cast<int>(text.size()), bytes, count);
  text.resize(static_cast<size_t>(count) * 2);
  return text;
}

class VeyNetImpl : public VeyNet, private MsgBase {
 public:
  VeyNetImpl() : MsgBase("VeyNetImpl", -1), client_(newHTTPClient(host_, port_)) {}

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs) override;
  const uint8_t* GetLastRequest(int32_t& length) override;
  const uint8_t* GetLastResponse(int32_t& length) override;
  void Close() override {}
  void Lock() override { lock_->Lock(); }
  void Unlock() override { lock_->Unlock(); }
  const char* GetName() override { return "VeyNet"; }
  void SetServer(const qvNetSettings& settings) override;
  const char* GetErrorText() override { return errorText_; }

 private:
  bool login();
  std::string requestPath(uint8_t address, const uint8_t* pdu, int32_t length, int32_t askMs);
  bool get(const std::string& path);
  MBResult* answer(bool resend, const std::string& path);
  // errorText_ must be set before this is called, as it becomes the text of the result.
  MBResult* fail(int32_t state) { return newMBResultError(errorText_, state); }
  // The URL as logged: the user parameter and the session id masked.
  std::string shownUrl(const std::string& path);
  std::string shown(const char* text) { return maskVeyNetSecrets(text, sessionId_); }

  std::unique_ptr<SmpLock> lock_{newSmpLock()};
  // The host and port stay declared before client_, whose initialiser reads them.
  char host_[kVeyNetTextSize] = "localhost";
  int32_t port_ = 80;
  std::unique_ptr<HTTPClient> client_;
  char userName_[kVeyNetTextSize] = "";
  char password_[kVeyNetTextSize] = "";
  int32_t id_ = 0;
  bool deviceMode_ = false;
  // The settings' own time-out (0: none), and when the transaction under way
  // must have ended by on the program's clock (0: no limit).
  int32_t lineTimeoutMs_ = 0;
  int64_t endByMs_ = 0;
  bool loggedIn_ = false;
  char sessionId_[kVeyNetTextSize] = "";
  uint8_t lastRequest_[kFrameSize] = {};
  int32_t lastRequestLength_ = 0;
  uint8_t lastResponse_[kFrameSize] = {};
  int32_t lastResponseLength_ = 0;
  // Holds the latest answer only: a login and the write after it use the same buffer in turn.
  std::vector<char> answer_ = std::vector<char>(kAnswerSize);
  const char* clientText_ = "";
  char errorText_[kFormat1KSize] = "";
};

MBResult* VeyNetImpl::Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool, int32_t timeoutMs) {
  SyncLockGuard guard(lock_.get());
  if (pdu == nullptr || length < 0) length = 0;
  const bool bounded = lineTimeoutMs_ > 0;
  // With a line time-out of 3000 and a timeoutMs of 500, askMs is 3500 and the local deadline adds
  // the grace to that. Without a line time-out the caller's timeoutMs is not used.
  const int32_t askMs = bounded ? lineTimeoutMs_ + (timeoutMs > 0 ? timeoutMs : 0) : kVeyNetDeviceTimeoutMs;
  endByMs_ = bounded ? theClock().MonotonicMs() + askMs + kVeyNetAnswerGraceMs : 0;
  // The login spends from the same deadline as the write. When it fails the Modbus request has not
  // left, hence kMBNotSent.
  if (!loggedIn_ && !login()) return fail(kMBNotSent);
  const std::string path = requestPath(address, pdu, length, askMs);
  if (path.empty()) return fail(kMBBadReply);
  Log(kLogMsg, "HTTP writeRawData request %s", shownUrl(path).c_str());
  if (!get(path)) {
    Log(kLogW1, "HTTP writeRawData request Failed (%s)", clientText_);
    format1K(errorText_, "%s%s", kVeyNetNoResponseText, clientText_);
    return fail(kMBNetError);
  }
  return answer(deviceMode_ && !bounded, path);
}

bool VeyNetImpl::login() {
  std::unique_ptr<Hash> user(newMD5Hash(userName_));
  std::unique_ptr<Hash> password(newMD5Hash(password_));
  if (!user || !password) {
    format1K(errorText_, "%s%s", kVeyNetNoResponseText, "Out of memory");
    return false;
  }
  // The user parameter is the two digest texts joined with no separator.
  const std::string path = "/services/user.ks/login?user=" + percentEncode(user->Text()) +
                           percentEncode(password->Text());
  Log(kLogMsg, "HTTP GetSession request %s", shownUrl(path).c_str());
  if (!get(path)) {
    format1K(errorText_, "%s%s", kVeyNetNoResponseText, clientText_);
    return false;
  }
  const int n = static_cast<int>(strnlen(answer_.data(), answer_.size()));
  if (n < 13) {
    format1K(errorText_, "HTTP Response to short (%d)", n);
    return false;
  }
  std::unique_ptr<JsonInterpreter> json(newJsonInterpreter(answer_.data()));
  // This text stands if no interpreter could be made, since GetString then never runs to replace
  // it.
  const char* why = "Out of memory";
  char session[kVeyNetTextSize] = "";
  const bool found = json && json->GetString("login.response.sessionID", session, sizeof session, &why);
  // The new id is stored before the answer is logged, because shown() masks the id it finds in
  // sessionId_. A failed login leaves the old id in place.
  if (found) copyString(sessionId_, session, sizeof sessionId_);
  Log(kLogMsg, "HTTP GetSession response (%s).", shown(answer_.data()).c_str());
  if (!found) {
    format1K(errorText_, "JsonInterpreter::%s", why != nullptr ? why : "");
    return false;
  }
  loggedIn_ = true;
  return true;
}

// The write path of the mode, with lastRequest set; empty (and the text
// set) when the path would not fit.
std::string VeyNetImpl::requestPath(uint8_t address, const uint8_t* pdu, int32_t length, int32_t askMs) {
  std::string path;
  const std::string session = percentEncode(sessionId_);
  const std::string id = std::to_string(id_);
  if (deviceMode_) {
    const uint16_t tid = takeTransactionId();
    // The Modbus TCP header: transaction id, protocol 0, the count of bytes that follow, then the
    // address. Id 258 with a 5 byte PDU for address 1 gives 01 02 00 00 00 06 01.
    const uint8_t header[7] = {static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), 0, 0,
                               static_cast<uint8_t>((length + 1) >> 8), static_cast<uint8_t>(length + 1), address};
    // Only the copy kept for GetLastRequest is cut, to 1017 bytes of PDU; the path below carries
    // the PDU whole.
    const int32_t body = length < kFrameSize - 7 ? length : kFrameSize - 7;
    std::memcpy(lastRequest_, header, 7);
    if (body > 0) std::memcpy(lastRequest_ + 7, pdu, static_cast<size_t>(body));
    lastRequestLength_ = 7 + body;
    path = "/services/file.ks/writeRawDataToDevice?user=" + session + "&deviceID=" + id +
           "&timeout=" + std::to_string(askMs) + "&data=" + hexOf(header, 7) + hexOf(pdu, length);
  } else {
    // At most 528 bytes of frame; the CRC only below 528 bytes with it.
    const int32_t body = length < kDriverFrameLimit - 1 ? length : kDriverFrameLimit - 1;
    const int32_t n = writeRtuFrame(lastRequest_, kDriverFrameLimit - 1, address, pdu, body);
    lastRequestLength_ = n;
    // Driver mode asks for its own fixed time and ignores askMs.
    path = "/services/file.ks/writeRawData?user=" + session + "&driverID=" + id +
           "&timeout=" + std::to_string(kVeyNetDriverTimeoutMs) + "&data=" + hexOf(lastRequest_, n);
    if (body < length) path.assign(kVeyNetPathSize, 'x');  // the frame was cut: refused below
  }
  // The comparison is strict, so the filler path of exactly kVeyNetPathSize characters is refused
  // here along with paths that are really too long.
  if (static_cast<int32_t>(path.size()) < kVeyNetPathSize) return path;
  format1K(errorText_, "VeyNet request too long (%d bytes)", static_cast<int>(length));
  return {};
}

// A GET within what is left of the transaction's time, when it has a limit.
bool VeyNetImpl::get(const std::string& path) {
  clientText_ = "Out of memory";
  if (!client_) return false;
  long limitMs = 0;
  if (endByMs_ > 0) {
    // A deadline at 10000 with the clock at 9400 leaves 600 ms. A spent deadline must return here,
    // because 0 is what the client is given when there is no limit.
    limitMs = static_cast<long>(endByMs_ - theClock().MonotonicMs());
    if (limitMs <= 0) {
      // Transaction puts kVeyNetNoResponseText before this text, and veyNetDeviceSilent then
      // recognises it as silence.
      clientText_ = "Time-Out";
      return false;
    }
  }
  client_->SetRequestLimitMs(limitMs);
  return client_->Get(path.c_str(), answer_.data(), kAnswerSize, &clientText_);
}

// Reads the answer of a write; in device mode an "error" answer is sent once
// more and the second answer decides.
MBResult* VeyNetImpl::answer(bool resend, const std::string& path) {
  // Cleared first, so that an answer without a reply frame leaves no older response to be read.
  lastResponseLength_ = 0;
  VeyNetAnswer a = readVeyNetAnswer(answer_.data(), deviceMode_);
  switch (a.kind) {
    case VeyNetAnswer::kAccessDenied:
      // The next transaction logs in again; this one is not repeated. Its text is set without the
      // prefixes that veyNetDeviceSilent looks for, so an expired session does not count as a
      // silent device.
      loggedIn_ = false;
      Log(kLogW1, "VeyNet::Access denied");
      format1K(errorText_, "The session has Timed-Out, please try again");
      return fail(kMBNetError);
    case VeyNetAnswer::kError:
      if (resend) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kResendPauseMs));
        // The same path goes out, transaction id included, and false stops a third try. If this
        // GET fails, the first answer's error is reported, which a still holds although answer_
        // may have changed.
        if (get(path)) return answer(false, path);
      }
      Log(kLogW1, "%s%s", kVeyNetDeviceErrorText, shown(a.error.c_str()).c_str());
      format1K(errorText_, "%s%s", kVeyNetDeviceErrorText, a.error.c_str());
      return fail(kMBNetError);
    case VeyNetAnswer::kReply: {
      Log(kLogW1, "VeyNet::%s", shown(answer_.data()).c_str());
      lastResponseLength_ = static_cast<int32_t>(a.frame.size());
      std::memcpy(lastResponse_, a.frame.data(), a.frame.size());
      // The result takes at most 256 bytes of the frame, while lastResponse_ keeps all of it.
      const int32_t frame = lastResponseLength_ < 256 ? lastResponseLength_ : 256;
      return newMBResultCopied(a.frame.data(), frame, a.pdu.data(), static_cast<int32_t>(a.pdu.size()), 0);
    }
    case VeyNetAnswer::kUnknown:
    default:
      Log(kLogMsg, "HTTP Unknown response (%s).", shown(answer_.data()).c_str());
      format1K(errorText_, "Unknown VeyNet response");
      return fail(kMBNetError);
  }
}

std::string VeyNetImpl::shownUrl(const std::string& path) {
  const bool tls = std::strncmp(host_, "https://", 8) == 0;
  return std::string(tls ? "" : "http://") + host_ + ":" + std::to_string(port_) +
         maskVeyNetSecrets(path.c_str(), sessionId_);
}

// The pointer leads into the object's own buffer, which a later transaction overwrites.
const uint8_t* VeyNetImpl::GetLastRequest(int32_t& length) {
  SyncLockGuard guard(lock_.get());
  length = lastRequestLength_;
  return lastRequest_;
}

const uint8_t* VeyNetImpl::GetLastResponse(int32_t& length) {
  SyncLockGuard guard(lock_.get());
  length = lastResponseLength_;
  return lastResponse_;
}

void VeyNetImpl::SetServer(const qvNetSettings& settings) {
  SyncLockGuard guard(lock_.get());
  const char* host = settings.name != nullptr ? settings.name : "";
  // Compared before host_ is overwritten, and over 255 characters only, as that is all host_ can
  // hold. An unchanged host and port keep the client.
  if (std::strncmp(host, host_, sizeof host_ - 1) != 0 || settings.number != port_) {
    client_.reset(newHTTPClient(host, settings.number));
  }
  copyString(host_, host, sizeof host_);
  port_ = settings.number;
  copyString(userName_, settings.user != nullptr ? settings.user : "", sizeof userName_);
  copyString(password_, settings.password != nullptr ? settings.password : "", sizeof password_);
  // Null or text without a leading number gives 0, and 12a gives 12.
  id_ = settings.id != nullptr ? static_cast<int32_t>(std::strtol(settings.id, nullptr, 10)) : 0;
  deviceMode_ = settings.deviceMode != 0;
  lineTimeoutMs_ = settings.timeoutMs > 0 ? settings.timeoutMs : 0;
  // Dropped even when host and user are the same, so each call costs a new login.
  loggedIn_ = false;
}

}  // namespace

// Tells whether an error text means that no answer came in time. Only the words after a known
// prefix are searched, so the prefix's own wording cannot match, and a text with neither prefix is
// not silence.
bool veyNetDeviceSilent(const char* errorText) {
  if (errorText == nullptr) return false;
  const char* said = nullptr;
  for (const char* prefix : {kVeyNetDeviceErrorText, kVeyNetNoResponseText}) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(errorText, prefix, n) == 0) said = errorText + n;
  }
  if (said == nullptr) return false;
  for (const char* silence : {"not respond", "time-out", "timeout", "timed out"}) {
    if (findNoCase(said, silence) != nullptr) return true;
  }
  return false;
}

VeyNet* newVeyNet() { return new (std::nothrow) VeyNetImpl(); }

// Sets the id of the next device mode request, whichever object sends it: after 5 the next header
// starts 00 05.
void setVeyNetTransactionId(uint16_t next) { nextTransactionId.store(next); }
