// The remote runtime's exchange of one command, its connections straight
// at a server and through the cloud relay, and its makers.
#include "RemoteQV/ctrlrtremote.h"

#include <new>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteNetworkControllerIntf/shprequests.h"
#include "RemoteQV/ctrlrtremote_impl.h"
#include "RemoteQV/ncconnect.h"
#include "qvtoolslib/textutil.h"

// A null client text is kept as an empty one, and a text of more than 64 characters does not fit
// the 65-byte buffer. No connection is made here; the first exchange opens it.
ControllerRTRemote::ControllerRTRemote(const char* clientText)
    : payload_(newbStreamPlusMem()), writer_(new pStreamWriter()) {
  copyString(clientText_, clientText != nullptr ? clientText : "", sizeof clientText_);
}

// The upload poller ends first, silently; the transaction client closes its socket
// and stops its receive thread before the rest of the object goes.
ControllerRTRemote::~ControllerRTRemote() {
  stopPoller(false);
  client_.reset();
}

bool ControllerRTRemote::IsReplyEncrypted(int32_t replyId) { return shpReplyEncrypted(replyId); }

// The text is set again on each new client, so a connection made after SetPassword carries the new
// password. A null client leaves the runtime without one.
void ControllerRTRemote::adoptClient(QVTransactionClient* client) {
  client_.reset();
  client_.reset(client);
  if (client_) client_->SetClientName(clientText_);
}

bool ControllerRTRemote::finishConnect(bool ok, const NCConnection& c) {
  // Stored before the result is looked at, so a failed attempt also replaces the version of the
  // last connection.
  serverVersion_ = c.serverVersion;
  if (!ok) return false;
  adoptClient(newQVTransactionClient(c.socket, this));
  offline_ = false;
  return true;
}

void ControllerRTRemote::begin(int32_t commandId) {
  // Bytes still buffered from the last request must leave the writer before the stream is emptied,
  // or they could end up in the new request.
  writer_->Flush();
  beginShpRequest(*writer_, payload_.get(), commandId);
}

bool ControllerRTRemote::ensureConnected(int32_t commandId, RTStatus& out) {
  if (connected_) return true;
  clearString(errorText_);
  // A Connect that reports success but leaves no client counts as a failure, because transact uses
  // client_ without a further check.
  if (!Connect(errorText_, sizeof errorText_) || !client_) {
    log_.LogMsg("%s: connection failed: %s", shpCommandName(commandId), errorText_);
    out.Set(kRtBadReply, errorText_);
    return false;
  }
  connected_ = true;
  return true;
}

pStreamR* ControllerRTRemote::exchange(int32_t commandId, int32_t opTimeoutMs, RTStatus& out) {
  // Brings the buffered end of the request into payload_ before it is sent.
  writer_->Flush();
  return transact(commandId, opTimeoutMs, payload_.get(), nullptr, out);
}

// Sorts the outcome by reply id: done gives success without a record, a link error or a server
// error gives null with the status in out, and anything else is data. The returned pointer is to
// reply_, which the next exchange empties, so it must be read under the same hold of lock_.
pStreamR* ControllerRTRemote::transact(int32_t commandId, int32_t opTimeoutMs, Blob* request, Blob* next,
                                       RTStatus& out) {
  // Lets go of the previous reply before replyBytes_ is filled anew.
  reply_.Load(static_cast<Blob*>(nullptr));
  if (!ensureConnected(commandId, out)) return nullptr;
  int32_t replyId = 0;
  {
    std::lock_guard<std::mutex> one(*transactLock_);
    // The wait is the sum of both times: an operation of 3000 ms waits 6000 ms with the default
    // ReplyTimeout.
    replyId = client_->TransactAhead(commandId, request, next, replyBytes_, opTimeoutMs + ReplyTimeout());
  }
  if (replyId == kShpReplyDone) {
    out.SetOk();
    return nullptr;
  }
  if (replyId == kShpErrorCmdId) {
    char text[256] = {};
    if (replyBytes_) copyWireText(replyBytes_->Data(), replyBytes_->Size(), text, sizeof text);
    // Makes the next operation connect again instead of using the failed link.
    connected_ = false;
    log_.LogMsg("%s: %s", shpCommandName(commandId), text);
    out.Set(kRtLinkFailed, text);
    return nullptr;
  }
  reply_.Load(replyBytes_.get());
  if (replyId == kQvErrorRspId) {
    out = RTStatus::FromStream(reply_);
    return nullptr;
  }
  out.SetOk();
  return &reply_;
}

RTStatus ControllerRTRemote::broken(int32_t commandId, const char* what) {
  RTStatus s;
  return s.Formatted(kRtBadReply, "Reply to %s %s", shpCommandName(commandId), what);
}

bool ControllerRTRemoteScripted::Connect(char* errorText, int32_t size) {
  // Stays true when no client comes, so IsOffline tells of the failed attempt.
  offline_ = true;
  QVTransactionClient* client = connect_(context_, errorText, size);
  if (client == nullptr) return false;
  adoptClient(client);
  offline_ = false;
  return true;
}

namespace {

class ControllerRTRemoteViaCloud : public ControllerRTRemote {
 public:
  ControllerRTRemoteViaCloud(const char* cloudName, const char* clientText) : ControllerRTRemote(clientText) {
    copyString(cloudName_, cloudName, sizeof cloudName_);
  }
  bool Connect(char* errorText, int32_t size) override {
    NCConnection c;
    return finishConnect(connectNCViaCloud(cloudName_, true, offline_, c, errorText, size), c);
  }

 private:
  char cloudName_[256] = {};
};

class ControllerRTRemoteDirect : public ControllerRTRemote {
 public:
  ControllerRTRemoteDirect(const char* host, int32_t port, const char* clientText)
      : ControllerRTRemote(clientText), port_(port) {
    copyString(host_, host, sizeof host_);
  }
  bool Connect(char* errorText, int32_t size) override {
    NCConnection c;
    return finishConnect(connectNCDirect(host_, port_, nullptr, true, offline_, c, errorText, size), c);
  }

 private:
  char host_[256] = {};
  int32_t port_;
};

}  // namespace

// Null when there is no memory for the object; a null name is taken as an empty one.
ControllerRT* newControllerRTRemoteViaCloud(const char* cloudName, const char* clientText) {
  return new (std::nothrow) ControllerRTRemoteViaCloud(cloudName != nullptr ? cloudName : "", clientText);
}

ControllerRT* newControllerRTRemoteDirect(const char* host, int32_t port, const char* clientText) {
  return new (std::nothrow) ControllerRTRemoteDirect(host != nullptr ? host : "", port, clientText);
}
