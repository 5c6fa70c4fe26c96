// ModbusGatewayPeer: a Modbus/TCP gateway on loopback. Each request frame
//   0 u16 transaction id, 2 u16 protocol id (0), 4 u16 length (unit + PDU),
//   6 u8 unit id, 7.. PDU          (all big-endian)
// is handed to the forwarder as (unit id, PDU); the PDU it returns goes back
// in a frame with the request's transaction and unit ids, and no PDU (nullopt)
// means the device stayed silent. On demand the gateway misbehaves: its port
// closes, it reads and answers nothing, it answers with another transaction
// id, or it closes a connection after a number of requests.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TcpTestPeer;

class ModbusGatewayPeer {
 public:
  using Forwarder = std::function<std::optional<std::vector<uint8_t>>(uint8_t unit, const std::vector<uint8_t>& pdu)>;

  enum class Reply {
    Answer,          // the forwarder's reply with the request's id
    Silent,          // reads requests, answers none
    WrongId,         // the forwarder's reply with the id + 1 only
    StrayThenAnswer  // a stray frame (id - 1, the PDU 0x83 0x0B) before the answer
  };

  explicit ModbusGatewayPeer(Forwarder forwarder);
  ~ModbusGatewayPeer();
  ModbusGatewayPeer(const ModbusGatewayPeer&) = delete;
  ModbusGatewayPeer& operator=(const ModbusGatewayPeer&) = delete;

  int Port() const { return port_; }
  sockaddr_in Address() const;

  void SetReply(Reply reply) { reply_ = reply; }
  // Each connection is closed after its n-th request was handled; 0 never.
  void CloseAfter(int n) { closeAfter_ = n; }
  // A closed gateway listens no more (connects are refused) and drops its
  // connections; opened again it listens on the same port.
  void SetClosed(bool closed);

  int Requests() const { return requests_; }
  int Connections() const { return connections_; }
  // The transaction ids of the requests in the order they came.
  std::vector<uint16_t> TransactionIds();

 private:
  void serve(int fd);
  bool handle(int fd, const uint8_t* header, const std::vector<uint8_t>& pdu);
  void listen();

  Forwarder forwarder_;
  std::unique_ptr<TcpTestPeer> peer_;
  std::mutex mutex_;
  std::vector<uint16_t> ids_;
  std::atomic<Reply> reply_{Reply::Answer};
  std::atomic<int> closeAfter_{0};
  std::atomic<int> requests_{0};
  std::atomic<int> connections_{0};
  int port_ = 0;
};
