/*
 * Runs a libmodbus RTU server on its own thread while a test inspects and steers it. The
 * constructor opens the line and starts serve(), which receives a request, logs it and answers
 * from the register map or with an exception rule. The registers, rules and request log are shared
 * between both threads under mutex_, and only the stop flag is atomic.
 */
#include "testing/modbusrtuserver.h"

#include <modbus.h>

#include <algorithm>

ModbusRtuTestServer::ModbusRtuTestServer(const std::string& path, int unit, int registers, int baud)
    : registers_(registers) {
  ctx_ = modbus_new_rtu(path.c_str(), baud, 'N', 8, 1);
  map_ = modbus_mapping_new(0, 0, registers, 0);
  // The tests run left to right, so a null context never reaches the later calls. Any failure
  // leaves the thread unstarted and running() false, and the destructor still frees what was made.
  if (ctx_ == nullptr || map_ == nullptr || modbus_set_slave(ctx_, unit) != 0 || modbus_connect(ctx_) != 0) return;
  // A short wait for each request, so that the end is noticed soon.
  modbus_set_indication_timeout(ctx_, 0, 100000);
  thread_ = std::thread([this] { serve(); });
}

ModbusRtuTestServer::~ModbusRtuTestServer() {
  stop_ = true;
  // serve() uses ctx_ and map_, so it must have ended before either is freed.
  if (thread_.joinable()) thread_.join();
  if (ctx_ != nullptr) {
    modbus_close(ctx_);
    modbus_free(ctx_);
  }
  if (map_ != nullptr) modbus_mapping_free(map_);
}

uint16_t ModbusRtuTestServer::HoldingRegister(int index) {
  std::lock_guard<std::mutex> g(mutex_);
  return index >= 0 && index < registers_ ? map_->tab_registers[index] : 0;
}

void ModbusRtuTestServer::SetHoldingRegister(int index, uint16_t value) {
  std::lock_guard<std::mutex> g(mutex_);
  if (index >= 0 && index < registers_) map_->tab_registers[index] = value;
}

void ModbusRtuTestServer::SetException(int function, int start, int code) {
  std::lock_guard<std::mutex> g(mutex_);
  // Removing the old rule first keeps at most one rule per function and start, and code 0 ends
  // there.
  rules_.erase(std::remove_if(rules_.begin(), rules_.end(),
                              [&](const Rule& r) { return r.function == function && r.start == start; }),
               rules_.end());
  if (code != 0) rules_.push_back({function, start, code});
}

std::vector<ModbusRtuTestServer::Request> ModbusRtuTestServer::Requests() {
  std::lock_guard<std::mutex> g(mutex_);
  return requests_;
}

void ModbusRtuTestServer::ClearRequests() {
  std::lock_guard<std::mutex> g(mutex_);
  requests_.clear();
}

// Called with mutex_ held. Only the exact start matches: a rule for register 5 does not touch a
// read of 0 to 9.
int ModbusRtuTestServer::exceptionFor(int function, int start) {
  for (const Rule& r : rules_)
    if (r.function == function && r.start == start) return r.code;
  return 0;
}

void ModbusRtuTestServer::serve() {
  uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
  const int header = modbus_get_header_length(ctx_);
  while (!stop_) {
    const int rc = modbus_receive(ctx_, query);
    // The RTU header is 1 byte, so at least 4 bytes remain and both address bytes below are
    // present.
    if (rc <= header + 2) continue;  // nothing, another unit's request, or noise
    const int function = query[header];
    const int start = (query[header + 1] << 8) | query[header + 2];
    // Locked only after the receive, so waiting for a request never blocks the test's calls.
    std::lock_guard<std::mutex> g(mutex_);
    requests_.push_back({function, start});
    if (const int code = exceptionFor(function, start)) {
      modbus_reply_exception(ctx_, query, static_cast<unsigned>(code));
    } else {
      modbus_reply(ctx_, query, rc, map_);
    }
  }
}
