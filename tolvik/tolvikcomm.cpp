#include "tolvik/tolvikcomm.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qvtoolslib/mbresult.h"
#include "qvtoolslib/tcpsocket.h"
#include "runtime/commnet.h"
#include "runtime/gatewaynet.h"
#include "runtime/qvnet.h"
#include "runtime/srvgwnet.h"
#include "runtime/veynet.h"
#include "tolvik/mbpagework.h"
#include "tolvik/unitholdoffs.h"

// A relayed request that the unit does not answer is answered "timed out"
// while the client still waits, so the client holds the unit off and keeps
// its connection.
static_assert(kTolvikLineTimeoutMs + kTolvikRequestTimeoutMs <= kServerGatewayReplyMs / 2,
              "the line gives up well before a server-gateway client does");
// A relay that has the line at once always ends inside its client's wait.
static_assert(kTolvikLineTimeoutMs + kTolvikRequestTimeoutMs + kTolvikRelaySlackMs +
                      (kGatewayConnectMs > kVeyNetAnswerGraceMs ? kGatewayConnectMs : kVeyNetAnswerGraceMs) <
                  kServerGatewayReplyMs - kServerGatewayRelayMarginMs,
              "a relay fits its client's wait");

struct TolvikComm::Line {
  explicit Line(qvNet* n) : net(n) {}
  LineTurns mutex;  // one transaction at a time on this transport, in turn
  std::unique_ptr<qvNet> net;
  UnitHoldOffs holdOffs;  // units that did not answer a relay
};

namespace {

// The unit did not answer: the line's reply time-out, the VeyNet service's
// word that the device did not answer or no word from the service within
// the transaction's time, or a connect to the Modbus/TCP unit that found
// nobody there in its time. A closed port that refuses at once costs the
// line nothing and is not counted.
bool unitDidNotAnswer(int32_t kind, MBResult* result) {
  if (result == nullptr) return false;
  const int32_t state = result->GetState();
  const char* text = result->GetErrorText();
  if (state == kMBTimeOut) return true;
  if (kind == kTolvikVeyNet) return state == kMBNetError && veyNetDeviceSilent(text);
  if (kind == kTolvikGateway) {
    return state == kMBNotSent && text != nullptr && std::strstr(text, kTcpConnectTimeoutText) != nullptr;
  }
  return false;
}

MBResult* heldOffAnswer(int32_t address) {
  char text[128];
  std::snprintf(text, sizeof text, "Device %d did not answer within the last minute", static_cast<int>(address));
  return newMBResultError(text, kMBTimeOut);
}

// Nothing went out for a relay that waited while the same request to its
// unit went unanswered: its client hears of a busy line and asks again at
// its next pass, when the unit is asked once more.
MBResult* sameRequestMissedAnswer(int32_t address) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: device %d did not answer the same request just before", kServerGatewayNoTurnText,
                static_cast<int>(address));
  return newMBResultError(text, kMBLineBusy);
}

uint8_t functionOf(const uint8_t* pdu, int32_t length) { return pdu != nullptr && length > 0 ? pdu[0] : 0; }

}  // namespace

TolvikComm::TolvikComm() {
  serialNet_ = newCommNet();
  serial_ = std::make_unique<Line>(serialNet_);
  gateway_ = std::make_unique<Line>(newGatewayNet());
  veyNet_ = std::make_unique<Line>(newVeyNet());
}

TolvikComm::~TolvikComm() = default;

TolvikComm::Line& TolvikComm::line(int32_t kind) {
  if (kind == kTolvikGateway) return *gateway_;
  if (kind == kTolvikVeyNet) return *veyNet_;
  return *serial_;
}

void TolvikComm::SetKind(int32_t kind) {
  if (kind != kTolvikGateway && kind != kTolvikVeyNet) kind = kTolvikSerial;
  kind_.store(kind);
  for (int32_t other : {kTolvikSerial, kTolvikGateway, kTolvikVeyNet}) {
    if (other == kind) continue;
    Line& l = line(other);
    std::lock_guard<LineTurns> g(l.mutex);
    if (l.net) l.net->Close();
    l.holdOffs.Clear();
  }
}

void TolvikComm::SetSerial(const char* portName, int32_t baud) {
  std::lock_guard<LineTurns> g(serial_->mutex);
  if (serialNet_ == nullptr) return;
  // The name kept with the transport is the port's, so that the port list
  // finds its entry.
  serialNet_->SetPortName(portName);
  serialNet_->SetPort(portName, baud, kTolvikLineTimeoutMs);
  baud_.store(baud);
  deferredPort_.clear();
  hasPort_.store(true);
  serial_->holdOffs.Clear();
}

void TolvikComm::SetSerialDeferred(const char* portName, int32_t baud) {
  std::lock_guard<LineTurns> g(serial_->mutex);
  if (serialNet_ == nullptr) return;
  serialNet_->ClosePort();
  serialNet_->SetPortName(portName);
  deferredPort_ = portName != nullptr ? portName : "";
  deferredBaud_ = baud;
  hasPort_.store(!deferredPort_.empty());
  serial_->holdOffs.Clear();
}

void TolvikComm::ClearSerial() {
  std::lock_guard<LineTurns> g(serial_->mutex);
  deferredPort_.clear();
  hasPort_.store(false);
  if (serialNet_ != nullptr) serialNet_->ClosePort();
  serial_->holdOffs.Clear();
}

std::string TolvikComm::SerialPortName() {
  std::lock_guard<LineTurns> g(serial_->mutex);
  return serialNet_ != nullptr ? serialNet_->GetPortName() : "";
}

void TolvikComm::SetSerialPortName(const char* name) {
  std::lock_guard<LineTurns> g(serial_->mutex);
  if (serialNet_ != nullptr) serialNet_->SetPortName(name);
}

void TolvikComm::SetGateway(const char* host, int32_t port) {
  std::lock_guard<LineTurns> g(gateway_->mutex);
  gatewayPort_.store(port);
  qvNetSettings s;
  s.name = host;
  s.number = port;
  s.timeoutMs = kTolvikLineTimeoutMs;
  if (gateway_->net) gateway_->net->SetServer(s);
  gateway_->holdOffs.Clear();
}

void TolvikComm::SetVeyNet(const char* host, int32_t port, const char* user, const char* password, int32_t id,
                           bool deviceMode) {
  std::lock_guard<LineTurns> g(veyNet_->mutex);
  veyNetPort_.store(port);
  const std::string idText = std::to_string(id);
  qvNetSettings s;
  s.name = host;
  s.number = port;
  s.user = user;
  s.password = password;
  s.id = idText.c_str();
  s.deviceMode = deviceMode ? 1 : 0;
  // As on the other kinds, a silent device costs the line's and the
  // request's time and no more, so that a relay ends inside its client's
  // wait.
  s.timeoutMs = kTolvikLineTimeoutMs;
  if (veyNet_->net) veyNet_->net->SetServer(s);
  veyNet_->holdOffs.Clear();
}

void TolvikComm::CloseAll() {
  for (int32_t kind : {kTolvikSerial, kTolvikGateway, kTolvikVeyNet}) {
    Line& l = line(kind);
    std::lock_guard<LineTurns> g(l.mutex);
    if (l.net) l.net->Close();
  }
}

void TolvikComm::SetLinesObserver(LinesObserver observer) {
  std::lock_guard<std::mutex> g(observerMutex_);
  observer_ = std::move(observer);
}

// The settings a request would go out with, against their ranges: a unit
// address that fits the request's address byte (258 would go out as unit
// 2; 248 to 255 go out as they are) and a TCP port of 1..65535.
bool TolvikComm::checkRequest(int32_t kind, int32_t address, std::string& message) {
  if (!checkTyped(address, "Device Addr", 0, 255, message)) return false;
  if (kind == kTolvikSerial) return true;
  const int32_t port = kind == kTolvikGateway ? gatewayPort_.load() : veyNetPort_.load();
  return checkTyped(port, "TCP Port", 1, 65535, message);
}

MBResult* TolvikComm::Transact(const uint8_t* pdu, int32_t length, int32_t address) {
  return transact(pdu, length, address, nullptr);
}

MBResult* TolvikComm::Relay(const uint8_t* pdu, int32_t length, int32_t address, const ServerGatewayRelayTurn& turn) {
  return transact(pdu, length, address, &turn);
}

int32_t TolvikComm::RelayBoundMs(int32_t length) const { return relayBoundMs(kind_.load(), length); }

int32_t TolvikComm::relayBoundMs(int32_t kind, int32_t length) const {
  const int32_t ms = kTolvikLineTimeoutMs + kTolvikRequestTimeoutMs + kTolvikRelaySlackMs;
  if (kind == kTolvikGateway) return ms + kGatewayConnectMs;
  if (kind == kTolvikVeyNet) return ms + kVeyNetAnswerGraceMs;
  // The request's own time on the wire: 11 bits a character with address
  // and CRC.
  const int32_t baud = baud_.load();
  return ms + (baud > 0 ? static_cast<int32_t>((static_cast<int64_t>(length) + 3) * 11 * 1000 / baud) : 0);
}

int32_t TolvikComm::Waiting() { return line(kind_.load()).mutex.Waiting(); }

MBResult* TolvikComm::transact(const uint8_t* pdu, int32_t length, int32_t address,
                               const ServerGatewayRelayTurn* turn) {
  if (address < 1) address = deviceAddress_.load();
  const int32_t kind = kind_.load();
  const std::string out = hexText(pdu, length);
  std::string refusal;
  if (!checkRequest(kind, address, refusal)) {
    // Nothing leaves: the OUT line stays empty and the IN line says why.
    MBResult* result = newMBResultError(refusal.c_str(), kMBNotSent);
    notify("", "len=0 Comm Error: " + refusal);
    return result;
  }
  Line& l = line(kind);
  const uint8_t function = functionOf(pdu, length);
  if (turn == nullptr) {
    l.mutex.lock();
  } else if (MBResult* answer = takeRelayTurn(l, kind, function, length, address, *turn)) {
    return answer;
  }
  std::string in;
  MBResult* result = nullptr;
  {
    std::lock_guard<LineTurns> g(l.mutex, std::adopt_lock);
    // The OUT line shows the request as it leaves; the IN line is cleared.
    notifySending(out);
    result = onLine(kind, pdu, length, address, in);
    if (turn != nullptr) result = settleRelay(l, kind, function, address, result);
  }
  notify(out, in);
  return result;
}

MBResult* TolvikComm::takeRelayTurn(Line& l, int32_t kind, uint8_t function, int32_t length, int32_t address,
                                    const ServerGatewayRelayTurn& turn) {
  if (l.holdOffs.HeldOff(address, function)) return heldOffAnswer(address);
  const uint64_t mark = l.holdOffs.Mark();
  if (!l.mutex.lockWithin(turn.untilMs - relayBoundMs(kind, length), turn.wanted)) {
    // Nothing left: its client has gone, or its answer could not reach it
    // in time. A busy line says nothing of the unit, so its client's comm
    // asks the unit again at its next pass and counts no failure.
    if (!turn.Wanted()) return newMBResultError("The client has gone", kMBNotSent);
    const std::string busy = std::string(kServerGatewayNoTurnText) + " within the client's wait";
    return newMBResultError(busy.c_str(), kMBLineBusy);
  }
  // The unit fell silent to relays that had the line while this one waited.
  MBResult* answer = nullptr;
  if (l.holdOffs.HeldOff(address, function)) {
    answer = heldOffAnswer(address);
  } else if (l.holdOffs.MissedSince(address, function, mark)) {
    answer = sameRequestMissedAnswer(address);
  }
  if (answer != nullptr) l.mutex.unlock();
  return answer;
}

MBResult* TolvikComm::settleRelay(Line& l, int32_t kind, uint8_t function, int32_t address, MBResult* result) {
  if (result != nullptr && result->GetState() == kMBComplete) l.holdOffs.Answered(address);
  if (!unitDidNotAnswer(kind, result)) return result;
  l.holdOffs.TimedOut(address, function);
  if (result->GetState() == kMBTimeOut) return result;
  // Told as the time-out it is, so that the client's comm holds the unit
  // off as it would on a line of its own.
  MBResult* timedOut = newMBResultError(result->GetErrorText(), kMBTimeOut);
  if (timedOut == nullptr) return result;
  delete result;
  return timedOut;
}

// The transaction itself, on the kind's line that the caller holds; in gets
// the IN line's text.
MBResult* TolvikComm::onLine(int32_t kind, const uint8_t* pdu, int32_t length, int32_t address, std::string& in) {
  Line& l = line(kind);
  if (kind == kTolvikSerial && !deferredPort_.empty() && serialNet_ != nullptr) {
    serialNet_->SetPort(deferredPort_.c_str(), deferredBaud_, kTolvikLineTimeoutMs);
    baud_.store(deferredBaud_);
    deferredPort_.clear();
  }
  MBResult* result = nullptr;
  if (kind == kTolvikSerial && !hasPort_.load()) {
    result = newMBResultError("No serial port chosen", kMBNotSent);
  } else {
    result = qvNet::Request(l.net.get(), static_cast<uint8_t>(address), pdu, length, true, kTolvikRequestTimeoutMs);
    if (result == nullptr) result = newMBResultError("No Comm", kMBNetError);
  }
  if (result != nullptr && result->GetState() == kMBComplete) {
    int32_t n = 0;
    const uint8_t* frame = l.net->GetLastResponse(n);
    in = hexText(frame, frame != nullptr ? n : 0);
  } else {
    char text[1100];
    std::snprintf(text, sizeof text, "len=%d Comm Error: %s", result ? result->GetPduLength() : 0,
                  result ? result->GetErrorText() : "Out of memory");
    in = text;
    if (kind == kTolvikSerial && serialNet_ != nullptr) serialNet_->ClosePort();
  }
  return result;
}

void TolvikComm::SetSendingObserver(SendingObserver observer) {
  std::lock_guard<std::mutex> g(observerMutex_);
  sending_ = std::move(observer);
}

void TolvikComm::notifySending(const std::string& out) {
  SendingObserver observer;
  {
    std::lock_guard<std::mutex> g(observerMutex_);
    observer = sending_;
  }
  if (observer) observer(out);
}

void TolvikComm::notify(const std::string& out, const std::string& in) {
  LinesObserver observer;
  {
    std::lock_guard<std::mutex> g(observerMutex_);
    observer = observer_;
  }
  if (observer) observer(out, in);
}

void TolvikComm::ReleasePort() {
  if (kind_.load() != kTolvikSerial) return;
  std::lock_guard<LineTurns> g(serial_->mutex);
  if (serialNet_ != nullptr) serialNet_->ClosePort();
}
