// The client end of the transaction layer: every request goes out in the
// encrypted envelope under the connection's transaction id, fetched once
// per connection, and the reply comes back as its id and bytes.
#pragma once

#include <cstdint>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"

// The texts of reply id 1 that the client makes itself.
inline constexpr const char kTxnUnexpectedId[] = "Unexpected Responce ID";
inline constexpr const char kTxnReceiveTimeout[] = "TCP Receive Timeout";
inline constexpr const char kTxnConnectionClosed[] = "Server Connection Closed";

// The client's owner; called on the socket's receive thread, or on the
// thread in Transact while it reads its reply.
class QVTransactionClientParent {
 public:
  virtual void ReceiveError(const char* text) = 0;
  virtual void ConnectionClosed() = 0;
  // Whether the reply of this id comes encrypted (false for DevGetHistData).
  virtual bool IsReplyEncrypted(int32_t replyId) = 0;

 protected:
  ~QVTransactionClientParent() = default;
};

class QVTransactionClient {
 public:
  // Closes the socket.
  virtual ~QVTransactionClient() = default;
  // At most 63 characters go into the header of every request. The text
  // is the controller's password: it is never logged.
  virtual void SetClientName(const char* text) = 0;
  // Sends the request record under its command id and waits up to
  // timeoutMs for the reply: its id, with the (decrypted) bytes in reply,
  // valid until the next call. On any failure 1, with the error text and
  // its NUL in reply. One thread at a time.
  virtual int32_t Transact(int32_t commandId, Blob* payload, CountedPtr<Blob>& reply, int32_t timeoutMs) = 0;
  // Requests that follow one another, as the chunks of a transfer: as
  // Transact, and while the reply is awaited the client may encrypt next,
  // the payload of the caller's following call, whose bytes stay as they
  // are until then. The default readies nothing ahead.
  virtual int32_t TransactAhead(int32_t commandId, Blob* payload, Blob* next, CountedPtr<Blob>& reply,
                                int32_t timeoutMs) {
    (void)next;
    return Transact(commandId, payload, reply, timeoutMs);
  }
};

// A client over a connected socket; it becomes the socket's receiver. A
// null parent takes every reply but DevGetHistData's as encrypted.
QVTransactionClient* newQVTransactionClient(const CountedPtr<SHPSocket>& socket, QVTransactionClientParent* parent);
