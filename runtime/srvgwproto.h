// The server-gateway protocol: a client logs in to a server that lends its
// comm over TCP (salt 101/201, authorisation 102/202/203), then sends
// Modbus transactions (1001) that the server runs on its own transport and
// answers (2001..2004, 99). Messages travel as SHP frames; integers are
// little-endian, texts end with a NUL that the length counts.
//
// ServerGatewaySession is the server end of one connection, free of any
// user interface: it answers each request from the server's transport and
// its configured account. serveServerGateway runs a session over one
// connected SHP socket, answering each request before reading the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MBResult;
class qvNet;
class SHPSocket;
class MsgBase;

enum ServerGatewayMessage : uint32_t {
  kSrvGwSaltRequest = 101,
  kSrvGwSalt = 201,
  kSrvGwAuthorise = 102,
  kSrvGwAuthorised = 202,
  kSrvGwRefused = 203,
  kSrvGwTransaction = 1001,
  kSrvGwDone = 2001,
  kSrvGwTimedOut = 2002,
  kSrvGwCrcError = 2003,
  kSrvGwFailed = 2004,
  kSrvGwUnknown = 99,
};

// The client connects to this port unless told otherwise.
constexpr int32_t kServerGatewayDefaultPort = 2020;
// The longest request PDU a 1001 carries.
constexpr int32_t kServerGatewayMaxPdu = 1024;
// Failed logins a connection may make; the one after the last is answered
// and the connection is closed, so guessing costs a new connection each
// few tries.
constexpr int32_t kServerGatewayMaxFailedLogins = 5;

class ServerGatewaySession {
 public:
  // net serves the transactions (not owned; outlives the session).
  ServerGatewaySession(qvNet* net, std::string user, std::string password);
  ~ServerGatewaySession();
  ServerGatewaySession(const ServerGatewaySession&) = delete;
  ServerGatewaySession& operator=(const ServerGatewaySession&) = delete;

  // One request to its reply. False when the connection is to be closed
  // after the reply (too many failed logins).
  bool Handle(uint32_t type, const uint8_t* payload, int32_t length, uint32_t& replyType,
              std::vector<uint8_t>& reply);

  const std::string& Salt() const { return salt_; }
  bool Authorised() const { return authorised_; }
  // Logs the failure to send the reply to a request of this type.
  void LogSendError(uint32_t type, const char* text);

 private:
  void makeSalt(uint32_t& replyType, std::vector<uint8_t>& reply);
  bool authorise(const uint8_t* payload, int32_t length, uint32_t& replyType, std::vector<uint8_t>& reply);
  void transact(const uint8_t* payload, int32_t length, uint32_t& replyType, std::vector<uint8_t>& reply);

  qvNet* net_;
  const std::string user_, password_;
  std::string salt_;
  bool authorised_ = false;
  int32_t failedLogins_ = 0;
  std::unique_ptr<MsgBase> log_;
};

// Reads requests from the socket and answers each in turn until the peer
// closes, a request cannot be read, the session asks to close, or stop
// becomes true (looked at twice a second). The socket is not closed. The
// observer, when given, sees the type of each request and of its reply.
using ServerGatewayObserver = std::function<void(uint32_t request, uint32_t reply)>;
void serveServerGateway(SHPSocket* socket, ServerGatewaySession& session, const std::atomic<bool>* stop = nullptr,
                        const ServerGatewayObserver& observer = nullptr);

// The client's reading of the reply to a 1001: a complete result for 2001
// (unit byte, then the PDU; copied), else null with the failure's text,
// naming the server by host and port.
MBResult* readServerGatewayReply(uint32_t type, const uint8_t* payload, int32_t length, const char* host, int port,
                                 char* errorText, int32_t size);

// A text message's bytes with its NUL, cut to 255 characters.
void serverGatewayText(std::vector<uint8_t>& out, const char* text);
// A received text: the payload up to its first NUL, at most size - 1
// characters (a payload without a NUL is taken whole).
void serverGatewayReadText(const uint8_t* payload, int32_t length, char* out, int32_t size);
