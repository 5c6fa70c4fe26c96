/*
 * Carries commands to a server over a connection that it opens when one is needed. BeginCommand
 * starts a record, the caller writes its body, and SendCommand connects if the connected flag is
 * down, makes the exchange and has the reply turned into a record or an error text. Payload,
 * writer and reply are reused, so one command must be sent and its reply read before the next
 * begins. The receive callbacks and an error reply lower the flag, which makes the next command
 * reconnect.
 */
#include "RemoteQV/qvclientproc_impl.h"

#include <new>

#include "RemoteNetworkControllerIntf/shpcommands.h"
#include "RemoteQV/ncconnect.h"
#include "model/controllerrt.h"
#include "qvtoolslib/textutil.h"

QVClientProcessorImpl::QVClientProcessorImpl() : payload_(newbStreamPlusMem()), writer_(new pStreamWriter()) {}

// The transaction client closes its socket and stops its receive thread
// before the rest of the object goes.
QVClientProcessorImpl::~QVClientProcessorImpl() { client_.reset(); }

void QVClientProcessorImpl::ReceiveError(const char*) { connected_ = false; }

void QVClientProcessorImpl::ConnectionClosed() { connected_ = false; }

bool QVClientProcessorImpl::IsReplyEncrypted(int32_t replyId) { return shpReplyEncrypted(replyId); }

void QVClientProcessorImpl::SetClientName(const char* text) {
  copyString(clientText_, text != nullptr ? text : "", sizeof clientText_);
  if (connected_ && client_) client_->SetClientName(clientText_);
}

pStreamW* QVClientProcessorImpl::BeginCommand(int32_t commandId, int32_t version) {
  // Flushed before the reset, so that anything left from a command never sent is cleared with the
  // old payload and cannot end up in the new one.
  writer_->Flush();
  commandId_ = commandId;
  payload_->Reset();
  writer_->Begin(payload_.get(), commandId, version);
  return writer_.get();
}

bool QVClientProcessorImpl::Connect(char* errorText, int32_t size) {
  // Set here because the direct route leaves the flag alone when it refuses a server that is too
  // new.
  disconnected_ = true;
  CountedPtr<SHPSocket> socket;
  int32_t version = 0;
  const bool opened = Open(disconnected_, socket, version, errorText, size);
  // Kept before the result is tested, so a refused version can still be asked for; a cloud attempt
  // that fails before the relay's answer leaves 0.
  serverVersion_ = version;
  if (!opened) return false;
  // The old client goes first: its socket closes and its thread ends.
  client_.reset();
  client_.reset(newQVTransactionClient(socket, this));
  if (!client_) {
    copyString(errorText, "out of memory", size);
    return false;
  }
  client_->SetClientName(clientText_);
  connected_ = true;
  disconnected_ = false;
  return true;
}

pStreamR* QVClientProcessorImpl::SendCommand(char* errorText, int32_t size, int32_t timeoutMs) {
  // Emptied first, so no earlier reply remains when connecting or sending fails.
  reply_.Load(static_cast<Blob*>(nullptr));
  if (!connected_ && !Connect(errorText, size)) {
    writer_->Flush();
    return nullptr;
  }
  writer_->Flush();
  const int32_t replyId = client_->Transact(commandId_, payload_.get(), replyBytes_, timeoutMs);
  return answer(replyId, errorText, size);
}

// Only the error id gives up the connection. A status error from the server or a reply with the
// wrong tag fails this command but leaves the connection for the next.
pStreamR* QVClientProcessorImpl::answer(int32_t replyId, char* errorText, int32_t size) {
  if (replyId == kShpErrorCmdId) {
    if (replyBytes_) {
      copyWireText(replyBytes_->Data(), replyBytes_->Size(), errorText_, sizeof errorText_);
    } else {
      clearString(errorText_);
    }
    copyString(errorText, errorText_, size);
    connected_ = false;
    return nullptr;
  }
  reply_.Load(replyBytes_.get());
  if (replyId == kQvErrorRspId) {
    const RTStatus status = RTStatus::FromStream(reply_);
    copyString(errorText, status.text, size);
    return nullptr;
  }
  if (reply_.IsEmpty() || reply_.Tag() != commandId_) {
    copyString(errorText, kUnexpectedResponseType, size);
    return nullptr;
  }
  return &reply_;
}
