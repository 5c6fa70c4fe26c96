// The client processor's implementation, shared by its sources and tests.
// Commands come from one thread at a time; only the connected flag is
// changed by the socket's receive thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "RemoteQV/qvclientproc.h"
#include "RemoteQV/txnclient.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/bstream.h"
#include "qvtoolslib/countedptr.h"

class QVClientProcessorImpl : public QVTransactionClientParent, public QVClientProcessor {
 public:
  QVClientProcessorImpl();
  ~QVClientProcessorImpl() override;
  QVClientProcessorImpl(const QVClientProcessorImpl&) = delete;
  QVClientProcessorImpl& operator=(const QVClientProcessorImpl&) = delete;

  // QVTransactionClientParent, on the socket's receive thread or in Transact.
  void ReceiveError(const char* text) override;
  void ConnectionClosed() override;
  bool IsReplyEncrypted(int32_t replyId) override;

  bool IsDisconnected() override { return disconnected_.load(); }
  int32_t ServerVersion() override { return serverVersion_.load(); }
  void SetClientName(const char* text) override;
  pStreamW* BeginCommand(int32_t commandId, int32_t version) override;
  pStreamR* SendCommand(char* errorText, int32_t size, int32_t timeoutMs) override;

  // Opens the connection and makes a new transaction client over it.
  virtual bool Connect(char* errorText, int32_t size);

 protected:
  // The connection sequence of the kind; fills the socket and version.
  virtual bool Open(std::atomic<bool>& offline, CountedPtr<SHPSocket>& socket, int32_t& version, char* errorText,
                    int32_t size) = 0;

 private:
  pStreamR* answer(int32_t replyId, char* errorText, int32_t size);

  std::unique_ptr<bStreamPlus> payload_;
  // Held apart: a writer's destructor may pass on a stream's failure.
  std::unique_ptr<pStreamWriter> writer_;
  int32_t commandId_ = 0;
  pStreamR reply_;
  CountedPtr<Blob> replyBytes_;
  std::atomic<bool> connected_{false};
  char clientText_[256] = {};
  std::unique_ptr<QVTransactionClient> client_;
  std::atomic<bool> disconnected_{false};
  std::atomic<int32_t> serverVersion_{0};
  char errorText_[256] = {};
};
