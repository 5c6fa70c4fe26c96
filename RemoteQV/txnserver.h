// The server end of the transaction layer, one per accepted connection:
// it hands out the connection's transaction id, opens each envelope, checks
// its id and sum and passes the request to its handler, which answers
// through SendResponseCmd.
#pragma once

#include <cstdint>

#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"

// The handler; called on the connection's receive thread.
class QVTransactionServerParent {
 public:
  // clientText: the header's text (the controller password): never logged.
  virtual void Command(int32_t commandId, const CountedPtr<Blob>& payload, const char* clientText) = 0;
  virtual void ReceiveError(const char* text) = 0;
  virtual void Closed() = 0;

 protected:
  ~QVTransactionServerParent() = default;
};

class QVTransactionServer {
 public:
  virtual ~QVTransactionServer() = default;
  // One reply frame; the payload encrypted when asked, null for an empty
  // frame. False with the socket's text in errorText on failure.
  virtual bool SendResponseCmd(int32_t replyId, Blob* payload, char* errorText, int32_t size, bool encrypt) = 0;
  // A frame of id 1 with the text and its NUL, plain.
  virtual bool SendErrorText(const char* text) = 0;
  // Reply 10: record 10 version 101 {i32 code, text}, encrypted.
  virtual bool SendStatus(int32_t code, const char* text) = 0;
};

// A server on an accepted connection, which becomes the socket's receiver.
// The label names the client in the log lines.
QVTransactionServer* newQVTransactionServer(const CountedPtr<SHPSocket>& socket, QVTransactionServerParent* handler,
                                            const char* clientLabel);

// A new positive transaction id from the system's random source.
int32_t newTransactionId();
