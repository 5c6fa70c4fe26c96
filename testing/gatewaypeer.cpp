/*
 * Plays the server side of Modbus/TCP on a TcpTestPeer, which hands each connection's descriptor
 * to serve(). That loop cuts the stream into frames by their length field, handle() records the
 * request and chooses the reply, and sendFrame() puts a fresh header on it; a false from handle()
 * ends the connection. The id list is guarded by mutex_ and the mode and counters are atomic, so a
 * test can use them while requests are served.
 */
#include "testing/gatewaypeer.h"

#include <arpa/inet.h>

#include <algorithm>

#include "testing/tcppeer.h"

namespace {

constexpr size_t kHeader = 7;
// The length field counts the unit byte and a PDU of at most 253 bytes.
constexpr uint16_t kMaxLengthField = 254;

uint16_t loadBE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void storeBE(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

bool sendFrame(int fd, uint16_t id, uint8_t unit, const std::vector<uint8_t>& pdu) {
  std::vector<uint8_t> frame(kHeader + pdu.size());
  storeBE(frame.data(), id);
  storeBE(frame.data() + 2, 0);
  storeBE(frame.data() + 4, static_cast<uint16_t>(pdu.size() + 1));
  frame[6] = unit;
  std::copy(pdu.begin(), pdu.end(), frame.begin() + kHeader);
  return TcpTestPeer::WriteAll(fd, frame.data(), frame.size());
}

}  // namespace

ModbusGatewayPeer::ModbusGatewayPeer(Forwarder forwarder) : forwarder_(std::move(forwarder)) { listen(); }

// Ends the peer first: serve() uses members declared after peer_, which would otherwise be
// destroyed before it.
ModbusGatewayPeer::~ModbusGatewayPeer() { peer_.reset(); }

void ModbusGatewayPeer::listen() {
  // port_ is 0 the first time; the port then obtained is kept, so reopening asks for the same one.
  peer_ = std::make_unique<TcpTestPeer>([this](int fd) { serve(fd); }, port_);
  port_ = peer_->Port();
}

sockaddr_in ModbusGatewayPeer::Address() const { return loopbackAddress(port_); }

void ModbusGatewayPeer::SetClosed(bool closed) {
  if (closed) {
    peer_.reset();  // stops listening and ends every connection
  } else if (!peer_) {
    listen();
  }
}

std::vector<uint16_t> ModbusGatewayPeer::TransactionIds() {
  std::lock_guard<std::mutex> g(mutex_);
  return ids_;
}

void ModbusGatewayPeer::serve(int fd) {
  ++connections_;
  int handled = 0;
  for (;;) {
    uint8_t header[kHeader];
    if (!TcpTestPeer::ReadExact(fd, header, kHeader)) return;
    const uint16_t length = loadBE(header + 4);
    // A frame of another protocol, or one without a function code, ends the
    // connection as a gateway would.
    if (loadBE(header + 2) != 0 || length < 2 || length > kMaxLengthField) return;
    // The unit byte was read with the header: length 6 leaves a PDU of 5 bytes.
    std::vector<uint8_t> pdu(length - 1u);
    if (!TcpTestPeer::ReadExact(fd, pdu.data(), pdu.size())) return;
    if (!handle(fd, header, pdu)) return;
    const int limit = closeAfter_;
    // Requests handled while the limit is 0 are not counted towards a later one.
    if (limit > 0 && ++handled >= limit) return;
  }
}

bool ModbusGatewayPeer::handle(int fd, const uint8_t* header, const std::vector<uint8_t>& pdu) {
  const uint16_t id = loadBE(header);
  const uint8_t unit = header[6];
  {
    std::lock_guard<std::mutex> g(mutex_);
    ids_.push_back(id);
  }
  ++requests_;
  const Reply mode = reply_;
  if (mode == Reply::Silent) return true;
  const std::optional<std::vector<uint8_t>> answer = forwarder_(unit, pdu);
  if (!answer) return true;
  switch (mode) {
    case Reply::WrongId:
      // The cast wraps: id 65535 is answered as 0.
      return sendFrame(fd, static_cast<uint16_t>(id + 1), unit, *answer);
    case Reply::StrayThenAnswer:
      if (!sendFrame(fd, static_cast<uint16_t>(id - 1), unit, {static_cast<uint8_t>(pdu[0] | 0x80), 0x0B}))
        return false;
      return sendFrame(fd, id, unit, *answer);
    default:
      return sendFrame(fd, id, unit, *answer);
  }
}
