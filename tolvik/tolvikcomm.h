// The utility's three transports (serial line, Modbus/TCP gateway, VeyNet),
// the comm kind that picks one of them, and the one transaction that every
// page and every connection of the server gateway runs on it: the main
// window owns it and hands it to the pages and the server, which call it
// from their threads. Each transport has a lock of its own, so that pages
// and connections take turns on the line and no two frames ever interleave;
// the OUT and IN texts of each transaction go to an observer, which carries
// them to the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "tolvik/lineturns.h"
#include "tolvik/mbtransactor.h"

class CommNet;
class qvNet;

// The line's own reply time-out, the serial port's and the Modbus/TCP
// gateway's alike, to which each request adds its own: a unit that does not
// answer costs 1.1 s on either, and the server gateway's answer to its
// client leaves well inside the client's wait.
constexpr int32_t kTolvikLineTimeoutMs = 500;
constexpr int32_t kTolvikRequestTimeoutMs = 600;
// What a transaction may take beyond its transport's own waits (the pause
// before a request, the way to the unit and back, the process).
constexpr int32_t kTolvikRelaySlackMs = 200;

enum TolvikCommKind : int32_t { kTolvikSerial = 0, kTolvikGateway = 1, kTolvikVeyNet = 2 };

// The OUT and IN texts of a transaction, as the window's lines show them.
struct TolvikLines {
  std::string out, in;
};

class TolvikComm : public MbTransactor {
 public:
  TolvikComm();
  ~TolvikComm() override;
  TolvikComm(const TolvikComm&) = delete;
  TolvikComm& operator=(const TolvikComm&) = delete;

  // The current transport; the other two are closed.
  void SetKind(int32_t kind);
  int32_t Kind() const { return kind_.load(); }
  void SetDeviceAddress(int32_t address) { deviceAddress_.store(address); }
  void SetBase(int32_t base) { base_.store(base); }

  // The serial port (a name of the fixed list, a "COMn" of the settings or
  // a device path) at the baud rate; opens it.
  void SetSerial(const char* portName, int32_t baud);
  // The port as typed: kept as the port's name and opened by the next
  // transaction.
  void SetSerialDeferred(const char* portName, int32_t baud);
  // No port: the serial transport is closed until a port is chosen again.
  void ClearSerial();
  bool HasSerialPort() const { return hasPort_.load(); }
  // The text kept as the serial port's name.
  std::string SerialPortName();
  void SetSerialPortName(const char* name);
  void SetGateway(const char* host, int32_t port);
  void SetVeyNet(const char* host, int32_t port, const char* user, const char* password, int32_t id,
                 bool deviceMode);
  void CloseAll();

  // After each transaction: the OUT text and the IN text, on the thread
  // that ran it.
  using LinesObserver = std::function<void(const std::string& out, const std::string& in)>;
  void SetLinesObserver(LinesObserver observer);
  // As a request leaves (the line's turn has come): its OUT text, on the
  // thread that runs it; the IN line is then to be cleared.
  using SendingObserver = std::function<void(const std::string& out)>;
  void SetSendingObserver(SendingObserver observer);

  MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t address) override;
  // A relayed request starts only while it can end within its client's
  // wait on the current transport (RelayBoundMs) and its client is there:
  // else it is answered at once as a line that had no turn for it (state 6,
  // "No turn on the line within the client's wait", which the client tells
  // apart: a busy line says nothing of the unit, so its comm asks it again
  // and counts no failure), or as not sent when its client has gone. A unit
  // that did not answer a relay (the line's time-out, the VeyNet service's
  // word that the device did not answer or its own time-out, a connect to
  // the Modbus/TCP unit that timed out) is answered as a time-out (state 2).
  // The relays of the same function for it that waited meanwhile are
  // answered as a busy line (state 6) without the line; once it has left
  // two relays of a function in a row unanswered, the relays of that
  // function for it in the minute after are answered as time-outs at once
  // (UnitHoldOffs).
  MBResult* Relay(const uint8_t* pdu, int32_t length, int32_t address, const ServerGatewayRelayTurn& turn) override;
  // The longest a transaction of this length takes on the current
  // transport when the unit is silent (a connect that never completes on
  // the Modbus/TCP kind, a service that hangs on the VeyNet kind).
  int32_t RelayBoundMs(int32_t length) const;
  // Requests waiting for the current transport (for tests).
  int32_t Waiting();
  void ReleasePort() override;
  int32_t GetBase() override { return base_.load(); }

 private:
  struct Line;
  Line& line(int32_t kind);
  bool checkRequest(int32_t kind, int32_t address, std::string& message);
  int32_t relayBoundMs(int32_t kind, int32_t length) const;
  // One transaction on the kind's line; with a turn, within it.
  MBResult* transact(const uint8_t* pdu, int32_t length, int32_t address, const ServerGatewayRelayTurn* turn);
  // Takes the kind's line for a relay; else the answer to give at once.
  MBResult* takeRelayTurn(Line& l, int32_t kind, uint8_t function, int32_t length, int32_t address,
                          const ServerGatewayRelayTurn& turn);
  MBResult* onLine(int32_t kind, const uint8_t* pdu, int32_t length, int32_t address, std::string& in);
  // A relay's result as its client hears it; a unit that did not answer is
  // held off. Called while the line is held, so the relays waiting behind
  // see the hold-off when their turn comes.
  MBResult* settleRelay(Line& l, int32_t kind, uint8_t function, int32_t address, MBResult* result);
  void notify(const std::string& out, const std::string& in);
  void notifySending(const std::string& out);

  std::unique_ptr<Line> serial_, gateway_, veyNet_;
  CommNet* serialNet_ = nullptr;  // serial_'s transport
  std::atomic<int32_t> kind_{kTolvikSerial};
  std::atomic<int32_t> deviceAddress_{1};
  std::atomic<int32_t> base_{0};
  std::atomic<int32_t> gatewayPort_{502};
  std::atomic<int32_t> veyNetPort_{8651};
  std::atomic<int32_t> baud_{19200};
  std::atomic<bool> hasPort_{true};
  std::string deferredPort_;  // serial_->mutex; empty when none waits
  int32_t deferredBaud_ = 0;
  std::mutex observerMutex_;
  LinesObserver observer_;
  SendingObserver sending_;
};
