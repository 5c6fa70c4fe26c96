// ModbusTestServer: a Modbus/TCP server on loopback made with libmodbus,
// serving coils, discrete inputs, holding and input registers 0..99 (or
// 0..registers-1) to one client at a time. At start coil i is on for odd i, discrete input i for i
// a multiple of 3, holding register i holds i * 10, input register i 1000 + i.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

struct _modbus;
struct _modbus_mapping_t;

class ModbusTestServer {
 public:
  static constexpr int kRegisters = 100;
  ModbusTestServer() : ModbusTestServer(kRegisters) {}
  explicit ModbusTestServer(int registers);
  ~ModbusTestServer();
  ModbusTestServer(const ModbusTestServer&) = delete;
  ModbusTestServer& operator=(const ModbusTestServer&) = delete;

  bool IsValid() const { return ctx_ != nullptr && listenFd_ >= 0; }
  int Port() const { return port_; }
  sockaddr_in Address() const;
  uint16_t HoldingRegister(int index);
  void SetHoldingRegister(int index, uint16_t value);
  bool Coil(int index);
  void SetCoil(int index, bool on);
  void SetDiscreteInput(int index, bool on);
  // A silent server reads requests and answers none.
  void SetSilent(bool silent) { silent_ = silent; }
  int Requests() const { return requests_; }

 private:
  void serve();
  void serveClient(int fd);

  _modbus* ctx_ = nullptr;
  _modbus_mapping_t* map_ = nullptr;
  int listenFd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::atomic<bool> silent_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::thread thread_;
};
