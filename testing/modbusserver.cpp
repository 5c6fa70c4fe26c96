/*
 * Serves Modbus/TCP on a loopback port chosen by the system, with a background thread that handles
 * one client after another. serve() waits for a connection and serveClient() answers it until it
 * closes. Both also poll stopFd_, through which the destructor ends them. The mapping is shared
 * with the test's accessors under mutex_.
 */
#include "testing/modbusserver.h"
#include "testing/tcppeer.h"

#include <arpa/inet.h>
#include <modbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

ModbusTestServer::ModbusTestServer(int registers) {
  // Port 0 lets the system pick a free port, which getsockname() reads back below.
  ctx_ = modbus_new_tcp("127.0.0.1", 0);
  if (ctx_ == nullptr) return;
  map_ = modbus_mapping_new(registers, registers, registers, registers);
  for (int i = 0; i < registers; ++i) {
    map_->tab_bits[i] = static_cast<uint8_t>(i % 2);
    map_->tab_input_bits[i] = static_cast<uint8_t>(i % 3 == 0);
    // The value is cut to 16 bits: from i = 6554 on it wraps, so 65540 is stored as 4.
    map_->tab_registers[i] = static_cast<uint16_t>(i * 10);
    map_->tab_input_registers[i] = static_cast<uint16_t>(1000 + i);
  }
  listenFd_ = modbus_tcp_listen(ctx_, 1);
  if (listenFd_ < 0) return;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { serve(); });
}

ModbusTestServer::~ModbusTestServer() {
  if (thread_.joinable()) {
    // The event is never read back, so it stays readable and ends the poll in serveClient() and
    // then the one in serve().
    const uint64_t one = 1;
    if (write(stopFd_, &one, sizeof one) < 0) {
    }
    thread_.join();
  }
  if (listenFd_ >= 0) close(listenFd_);
  if (stopFd_ >= 0) close(stopFd_);
  if (map_ != nullptr) modbus_mapping_free(map_);
  if (ctx_ != nullptr) modbus_free(ctx_);
}

sockaddr_in ModbusTestServer::Address() const { return loopbackAddress(port_); }

// The index goes straight into the table, so it must lie in 0..registers-1; the same holds for the
// accessors below.
uint16_t ModbusTestServer::HoldingRegister(int index) {
  std::lock_guard<std::mutex> g(mutex_);
  return map_->tab_registers[index];
}

void ModbusTestServer::SetHoldingRegister(int index, uint16_t value) {
  std::lock_guard<std::mutex> g(mutex_);
  map_->tab_registers[index] = value;
}

bool ModbusTestServer::Coil(int index) {
  std::lock_guard<std::mutex> g(mutex_);
  return map_->tab_bits[index] != 0;
}

void ModbusTestServer::SetCoil(int index, bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  map_->tab_bits[index] = on ? 1 : 0;
}

void ModbusTestServer::SetDiscreteInput(int index, bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  map_->tab_input_bits[index] = on ? 1 : 0;
}

void ModbusTestServer::serve() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents & POLLIN) return;
    // The accept call takes a pointer to the socket, and the copy keeps listenFd_ out of its
    // reach.
    int s = listenFd_;
    // This also makes the client the context's current socket, which modbus_receive() and
    // modbus_reply() then use.
    const int fd = modbus_tcp_accept(ctx_, &s);
    if (fd < 0) continue;
    serveClient(fd);
    close(fd);
  }
}

void ModbusTestServer::serveClient(int fd) {
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents & POLLIN) return;
    const int rc = modbus_receive(ctx_, query);
    if (rc < 0) return;  // the client closed or sent garbage
    if (rc == 0) continue;
    ++requests_;
    // modbus_reply() is what applies writes to the map, so a silent server counts a write request
    // but leaves the registers unchanged.
    if (silent_) continue;
    std::lock_guard<std::mutex> g(mutex_);
    if (modbus_reply(ctx_, query, rc, map_) < 0) return;
  }
}
