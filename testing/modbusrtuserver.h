// ModbusRtuTestServer: a Modbus RTU server made with libmodbus on a serial
// device (one end of a socat pseudo-terminal pair), answering one unit id
// from holding registers 0..registers-1, all 0 at start. Requests to other
// unit ids are left unanswered, as on a real line. A rule can answer reads
// or writes that start at a register with an exception instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

class ModbusRtuTestServer {
 public:
  ModbusRtuTestServer(const std::string& path, int unit, int registers, int baud = 19200);
  ~ModbusRtuTestServer();
  ModbusRtuTestServer(const ModbusRtuTestServer&) = delete;
  ModbusRtuTestServer& operator=(const ModbusRtuTestServer&) = delete;

  bool running() const { return thread_.joinable(); }
  uint16_t HoldingRegister(int index);
  void SetHoldingRegister(int index, uint16_t value);
  // Requests of function code function starting at register start get the
  // exception code instead of an answer (code 0 removes the rule).
  void SetException(int function, int start, int code);
  // The requests answered or refused so far, as (function, start register).
  struct Request {
    int function;
    int start;
  };
  std::vector<Request> Requests();
  void ClearRequests();

 private:
  void serve();
  int exceptionFor(int function, int start);

  _modbus* ctx_ = nullptr;
  _modbus_mapping_t* map_ = nullptr;
  int registers_ = 0;
  std::mutex mutex_;
  struct Rule {
    int function;
    int start;
    int code;
  };
  std::vector<Rule> rules_;
  std::vector<Request> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
