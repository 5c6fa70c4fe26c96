// The client's implementation, shared by its source and tests.
#pragma once

#include <atomic>
#include <functional>

#include "QVAPPS/webviewer/viewerserverclient.h"
#include "RemoteQV/txnclient.h"
#include "qvtoolslib/bstream.h"

// Carries out the viewer server operations over one transaction client and is also the parent
// which that client calls back. Every operation passes through command(), which calls connect()
// when connected_ is false. password_ and request_ outlive a single connection, so a reconnect
// uses the same password and buffer. Copying is disabled because the transaction client holds a
// pointer to this very object.
class ViewerServerClientIntfImpl : public ViewerServerClientIntf, public QVTransactionClientParent {
 public:
  ViewerServerClientIntfImpl();
  ~ViewerServerClientIntfImpl() override;
  ViewerServerClientIntfImpl(const ViewerServerClientIntfImpl&) = delete;
  ViewerServerClientIntfImpl& operator=(const ViewerServerClientIntfImpl&) = delete;

  void SetPassword(const char* text) override;
  RTStatus SetUserPassword(const char* site, const char* user, const char* password) override;
  RTStatus PublishViewer(const char* text1, const char* text2, const vViewerDef& def,
                         const vViewerUsers& users) override;
  RTStatus CheckSite(const char* site, uint8_t* exists, uint8_t* secondFlag) override;
  RTStatus CreateSite(const char* site, const char* email, const char* contact) override;
  RTStatus ChangePassword(const char* site, const char* newPassword) override;
  RTStatus ResetPasswordByEmail(const char* site, char* email, int32_t size) override;
  RTStatus SendSiteCmd(const char* text1, int32_t value, const char* text2, uint8_t flag,
                       const char* text3) override;

  // QVTransactionClientParent, on the socket's receive thread or in Transact.
  void ReceiveError(const char*) override {}
  // Only the flag changes here: client_ must stay in place, since Transact may still be using it.
  // connect() replaces it later.
  void ConnectionClosed() override { connected_ = false; }
  bool IsReplyEncrypted(int32_t) override { return true; }

  bool isConnected() const { return connected_; }

 private:
  using BodyWriter = std::function<void(pStreamW&)>;
  // Reads the success reply's body; false when it does not hold the answer.
  using ReplyReader = std::function<bool(pStreamR&)>;

  bool connect(RTStatus& result);
  RTStatus command(int32_t id, const BodyWriter& body, const ReplyReader& reply);

  CountedPtr<QVTransactionClient> client_;
  // Holds 255 characters and the terminator; the destructor overwrites it.
  char password_[256] = {};
  CountedPtr<bStreamPlus> request_;
  // Atomic because the receive thread may clear it while command() reads it on the caller's
  // thread.
  std::atomic<bool> connected_{false};
};
