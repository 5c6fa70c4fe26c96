#include "tolvik/tolvikcomm.h"

#include <cstdio>
#include <string>

#include "qvtoolslib/mbresult.h"
#include "runtime/commnet.h"
#include "runtime/gatewaynet.h"
#include "runtime/qvnet.h"
#include "runtime/veynet.h"

struct TolvikComm::Line {
  explicit Line(qvNet* n) : net(n) {}
  std::mutex mutex;  // one transaction at a time on this transport
  std::unique_ptr<qvNet> net;
};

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
    std::lock_guard<std::mutex> g(l.mutex);
    if (l.net) l.net->Close();
  }
}

void TolvikComm::SetSerial(const char* portName, int32_t baud) {
  std::lock_guard<std::mutex> g(serial_->mutex);
  if (serialNet_ == nullptr) return;
  // The name kept with the transport is the port's, so that the port list
  // finds its entry.
  serialNet_->SetPortName(portName);
  serialNet_->SetPort(portName, baud, kTolvikSerialTimeoutMs);
  hasPort_.store(true);
}

void TolvikComm::ClearSerial() {
  std::lock_guard<std::mutex> g(serial_->mutex);
  hasPort_.store(false);
  if (serialNet_ != nullptr) serialNet_->ClosePort();
}

std::string TolvikComm::SerialPortName() {
  std::lock_guard<std::mutex> g(serial_->mutex);
  return serialNet_ != nullptr ? serialNet_->GetPortName() : "";
}

void TolvikComm::SetSerialPortName(const char* name) {
  std::lock_guard<std::mutex> g(serial_->mutex);
  if (serialNet_ != nullptr) serialNet_->SetPortName(name);
}

void TolvikComm::SetGateway(const char* host, int32_t port) {
  std::lock_guard<std::mutex> g(gateway_->mutex);
  qvNetSettings s;
  s.name = host;
  s.number = port;
  if (gateway_->net) gateway_->net->SetServer(s);
}

void TolvikComm::SetVeyNet(const char* host, int32_t port, const char* user, const char* password, int32_t id,
                           bool deviceMode) {
  std::lock_guard<std::mutex> g(veyNet_->mutex);
  const std::string idText = std::to_string(id);
  qvNetSettings s;
  s.name = host;
  s.number = port;
  s.user = user;
  s.password = password;
  s.id = idText.c_str();
  s.deviceMode = deviceMode ? 1 : 0;
  if (veyNet_->net) veyNet_->net->SetServer(s);
}

void TolvikComm::CloseAll() {
  for (int32_t kind : {kTolvikSerial, kTolvikGateway, kTolvikVeyNet}) {
    Line& l = line(kind);
    std::lock_guard<std::mutex> g(l.mutex);
    if (l.net) l.net->Close();
  }
}

void TolvikComm::SetLinesObserver(LinesObserver observer) {
  std::lock_guard<std::mutex> g(observerMutex_);
  observer_ = std::move(observer);
}

MBResult* TolvikComm::Transact(const uint8_t* pdu, int32_t length, int32_t address) {
  if (address < 1) address = deviceAddress_.load();
  const int32_t kind = kind_.load();
  Line& l = line(kind);
  MBResult* result = nullptr;
  std::string in;
  {
    std::lock_guard<std::mutex> g(l.mutex);
    if (kind == kTolvikSerial && !hasPort_.load()) {
      result = newMBResultError("No serial port chosen", kMBNotSent);
    } else {
      result = qvNet::Request(l.net.get(), static_cast<uint8_t>(address), pdu, length, true,
                              kTolvikRequestTimeoutMs);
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
  }
  const std::string out = hexText(pdu, length);
  LinesObserver observer;
  {
    std::lock_guard<std::mutex> g(observerMutex_);
    observer = observer_;
  }
  if (observer) observer(out, in);
  return result;
}

void TolvikComm::ReleasePort() {
  if (kind_.load() != kTolvikSerial) return;
  std::lock_guard<std::mutex> g(serial_->mutex);
  if (serialNet_ != nullptr) serialNet_->ClosePort();
}
