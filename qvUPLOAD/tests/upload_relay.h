// Tolvik's server-gateway server on a loopback port (the system's choice),
// with one account, relaying every transaction to a serial line through
// Tolvik's own transport.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "tolvik/mbserver.h"
#include "tolvik/tolvikcomm.h"

class TolvikRelay : public MBServerParent {
 public:
  TolvikRelay(const std::string& linePath, const char* user, const char* password) {
    comm_.SetKind(kTolvikSerial);
    comm_.SetSerial(linePath.c_str(), 19200);
    server_.reset(newMBServer(this));
    ServerGatewaySettings account;
    account.port = 0;
    std::strncpy(account.user, user, sizeof account.user - 1);
    std::strncpy(account.password, password, sizeof account.password - 1);
    started_ = server_->Start(account);
  }
  ~TolvikRelay() override {
    server_->Stop();
    comm_.CloseAll();
  }
  TolvikRelay(const TolvikRelay&) = delete;
  TolvikRelay& operator=(const TolvikRelay&) = delete;

  bool started() const { return started_; }
  int32_t port() { return server_->ListeningPort(); }

  MBResult* Transact(const uint8_t* pdu, int32_t length, int32_t address) override {
    return comm_.Transact(pdu, length, address);
  }
  void Log(const char*) override {}

 private:
  TolvikComm comm_;
  std::unique_ptr<MBServer> server_;
  bool started_ = false;
};
