// qvCommNet: the ownership wrapper around a comm's transport. While an
// upload or flash job owns a device address, every request to that address
// other than a "Program Upload" frame is answered, unsent, with
// "Busy uploading program or flashing firmware" (state 2); other addresses
// pass. Owner 9999 means none.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/qvnet.h"

constexpr int32_t kNoLineOwner = 9999;

class qvCommNet : public qvNet {
 public:
  // Takes the transport.
  explicit qvCommNet(qvNet* inner) : inner_(inner) {}
  ~qvCommNet() override { delete inner_; }
  qvCommNet(const qvCommNet&) = delete;
  qvCommNet& operator=(const qvCommNet&) = delete;

  MBResult* Transaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs) override {
    return SizedTransaction(address, pdu, length, wait, timeoutMs, 0);
  }
  MBResult* SizedTransaction(uint8_t address, const uint8_t* pdu, int32_t length, bool wait, int32_t timeoutMs,
                             int32_t replyPduLength) override;
  const uint8_t* GetLastRequest(int32_t& length) override { return inner_->GetLastRequest(length); }
  const uint8_t* GetLastResponse(int32_t& length) override { return inner_->GetLastResponse(length); }
  void Close() override { inner_->Close(); }
  void Lock() override { inner_->Lock(); }
  void Unlock() override { inner_->Unlock(); }
  const char* GetName() override { return inner_->GetName(); }
  void SetServer(const qvNetSettings& settings) override { inner_->SetServer(settings); }

  qvNet* Inner() { return inner_; }
  int32_t Owner() const { return owner_.load(); }
  void SetOwner(int32_t address) { owner_.store(address); }

 private:
  qvNet* inner_;
  std::atomic<int32_t> owner_{kNoLineOwner};
};
