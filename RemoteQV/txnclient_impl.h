// The client's implementation, shared by its sources and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "RemoteQV/txnclient.h"
#include "RemoteQV/txnenvelope.h"
#include "RemoteQV/txnseal.h"
#include "qvtoolslib/aesblob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/msgmgr.h"

// Keeps the last reply and signals the waiting caller through three events
// (0 error, 1 closed, 2 reply). Runs on the socket's receive thread, or on
// the transacting thread while it reads its reply itself.
class QVTransactionReceiver : public SHPReceiver {
 public:
  // The cipher decrypts replies here and encrypts requests in the caller's thread.
  QVTransactionReceiver(QVTransactionClientParent* parent, AesCbcCipher& cipher);

  void Received(uint32_t type, const uint8_t* payload, int32_t length) override;
  void Arriving(uint32_t type, const uint8_t* payload, int32_t from, int32_t to, int32_t length) override;
  void ReceiveError(const char* text) override;
  void Closed() override;

  // Clears the reply and error events before a request goes out, so a
  // reply that comes fast is never cleared away.
  void Arm();
  // 0 error, 1 closed, 2 reply, -1 time-out. A reply that came before the
  // connection closed still counts as the reply.
  int32_t Wait(int32_t timeoutMs);
  int32_t ReplyId();
  CountedPtr<Blob> Reply();
  void ErrorText(char* out, int32_t size);

 private:
  bool isEncrypted(uint32_t type);

  QVTransactionClientParent* parent_;
  AesCbcCipher& cipher_;
  AesCbcArrivals arrivals_{cipher_};  // a reply decrypted as it comes
  MsgBase log_{"QVTransactionReceiver", -1};
  std::mutex mutex_;
  int32_t replyId_ = 0;
  CountedPtr<Blob> reply_;
  char errorText_[1024] = {};
  CountedPtr<EventFlag> events_[3];
};

class QVTransactionClientImpl : public QVTransactionClient {
 public:
  QVTransactionClientImpl(const CountedPtr<SHPSocket>& socket, QVTransactionClientParent* parent);
  ~QVTransactionClientImpl() override;
  QVTransactionClientImpl(const QVTransactionClientImpl&) = delete;
  QVTransactionClientImpl& operator=(const QVTransactionClientImpl&) = delete;

  void SetClientName(const char* text) override;
  int32_t Transact(int32_t commandId, Blob* payload, CountedPtr<Blob>& reply, int32_t timeoutMs) override;
  int32_t TransactAhead(int32_t commandId, Blob* payload, Blob* next, CountedPtr<Blob>& reply,
                        int32_t timeoutMs) override;

 private:
  bool get_initial_transid();
  bool haveTransactionId();
  int32_t failedSend(CountedPtr<Blob>& reply);
  bool sendPayload(int32_t commandId, Blob* payload);
  // The request's envelope written and encrypted where it stays: its
  // length, 0 on failure (with the error text).
  int32_t seal(bStreamPlus* into, const uint8_t* payload, int32_t length);
  bool sendSealed(int32_t commandId, int32_t sealed);
  // Sends the envelope's first count bytes, ready (when given) finishing
  // them as they go.
  bool sendFrame(int32_t commandId, int32_t count, const std::function<bool(int32_t, int32_t)>& ready);
  void sealAhead(Blob* next);
  bool send_cmd(int32_t commandId, const uint8_t* payload, int32_t length);
  int32_t GetResponse(int32_t timeoutMs, CountedPtr<Blob>& reply);
  int32_t fail(CountedPtr<Blob>& reply);
  void release();
  void setError(const char* text);

  CountedPtr<SHPSocket> socket_;
  AesCbcCipher cipher_;  // the connection's one, before the receiver that uses it
  QVTransactionReceiver receiver_;
  MsgBase log_{"QVTransactionClientImpl", -1};
  int32_t transactionId_ = 0;
  bool haveId_ = false;
  // The caller reads the reply itself (no hand-over from the receive
  // thread) from before its request leaves until the reply came.
  bool holding_ = false;
  TransactionHeader header_;
  std::unique_ptr<bStreamPlus> envelope_;
  // The next request of TransactAhead, sealed while the reply before it
  // was awaited: its payload and size as the caller gave them.
  std::unique_ptr<bStreamPlus> ahead_;
  Blob* aheadPayload_ = nullptr;
  int32_t aheadSize_ = 0;
  int32_t aheadSealed_ = 0;
  CountedPtr<Blob> errorBlob_;
  char errorText_[1024] = {};
};
