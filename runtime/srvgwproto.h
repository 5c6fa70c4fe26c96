// The server-gateway protocol: a client logs in to a server that lends its
// comm over TCP (salt 101/201, authorisation 102/202/203), then sends
// Modbus transactions (1001) that the server runs on its own transport and
// answers (2001..2004, 99). Messages travel as SHP frames; integers are
// little-endian, texts end with a NUL that the length counts.
//
// ServerGatewaySession is the server end of one connection, free of any
// user interface: it answers each request from the server's transport and
// its configured account. serveServerGateway runs a session over one
// connected socket, answering each request before reading the next.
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
// The longest PDU a server relays: what fits one Modbus frame (256 bytes
// less address and CRC). A longer one is refused, never handed on.
constexpr int32_t kServerGatewayMaxRelayedPdu = 253;
// Salts a connection may ask for; each serves one login attempt.
constexpr int32_t kServerGatewayMaxSalts = 3;
// Salts the process issues in a second at most, after a burst of as many:
// enough for every login a gateway sees, and few enough that the 65,536
// salts of the cycle take more than half an hour (65,504 / 32 s) to come
// round to a recorded one.
constexpr int32_t kServerGatewaySaltsPerSecond = 32;
constexpr int32_t kServerGatewaySaltBurst = 32;
// A connection idle this long is closed, and so is one whose frame is not
// whole this long after its first byte. The idle time is well past the
// minute for which a comm leaves a device that did not answer alone, so
// that a comm whose devices are all silent keeps its connection and login.
constexpr int32_t kServerGatewayIdleMs = 120000;
constexpr int32_t kServerGatewayFrameMs = 10000;
// A connection that has not logged in this long after opening is closed,
// whatever it sends meanwhile; only a logged-in connection's requests count
// as activity against the idle time.
constexpr int32_t kServerGatewayLoginMs = 10000;
// Failed logins a connection may make; the one after the last is answered
// and the connection is closed, so guessing costs a new connection each
// few tries.
constexpr int32_t kServerGatewayMaxFailedLogins = 5;

// How the texts begin that a server of this suite gives after "Modbus
// Transaction error:" in the 2004 to a relay that it did not send: its line
// had no turn for it before its client's wait would end, or the same request
// to the unit went unanswered while it waited. Nothing went out, and nothing
// is known of the unit: the client reads it as a busy line (state 6), never
// as the unit's failure.
constexpr const char* kServerGatewayNoTurnText = "No turn on the line";

// Runs one relayed transaction: a new result owned by the caller, or null.
using ServerGatewayTransact = std::function<MBResult*(uint8_t address, const uint8_t* pdu, int32_t length)>;

// How long the answer may still take to a client's 1001 when it arrived
// just now: the client's wait less the way back.
constexpr int32_t kServerGatewayRelayMarginMs = 300;
// What a relayed request may wait for: its client takes the answer until
// untilMs on the program's clock, and only while wanted() holds (false once
// its connection has closed or the server stops; null: always).
struct ServerGatewayRelayTurn {
  int64_t untilMs = INT64_MAX;
  std::function<bool()> wanted;
  bool Wanted() const { return !wanted || wanted(); }
};
// A relayed transaction that knows its turn: a host whose line is shared
// never starts one that could not answer in time, and lets go of one whose
// client has gone.
using ServerGatewayTurnTransact = std::function<MBResult*(uint8_t address, const uint8_t* pdu, int32_t length,
                                                   const ServerGatewayRelayTurn& turn)>;

class ServerGatewaySession {
 public:
  // net serves the transactions (not owned; outlives the session). The
  // label names the connection in the log ("127.0.0.5:40312 #17").
  ServerGatewaySession(qvNet* net, std::string user, std::string password, std::string label = "");
  // A host of the server's own runs each transaction.
  ServerGatewaySession(ServerGatewayTransact transact, std::string user, std::string password,
                       std::string label = "");
  ServerGatewaySession(ServerGatewayTurnTransact relay, std::string user, std::string password, std::string label = "");
  ~ServerGatewaySession();
  ServerGatewaySession(const ServerGatewaySession&) = delete;
  ServerGatewaySession& operator=(const ServerGatewaySession&) = delete;

  // One request to its reply. False when the connection is to be closed
  // after the reply (too many failed logins). A 1001 is relayed within the
  // turn.
  bool Handle(uint32_t type, const uint8_t* payload, int32_t length, uint32_t& replyType,
              std::vector<uint8_t>& reply, const ServerGatewayRelayTurn& turn = ServerGatewayRelayTurn());

  const std::string& Salt() const { return salt_; }
  bool Authorised() const { return authorised_; }
  // Salts issued so far, and whether a salt request would get one.
  int32_t SaltsIssued() const { return salts_; }
  bool GrantsSalt() const { return salts_ < kServerGatewayMaxSalts; }
  // Logs the failure to send the reply to a request of this type.
  void LogSendError(uint32_t type, const char* text);
  // The lines for the server's own log that the requests handled since the
  // last call gave: a connection closed for too many salts or failed logins
  // (naming the connection), a new set of salts. They also went to the log.
  std::vector<std::string> TakeNotes();

 private:
  void makeSalt(uint32_t& replyType, std::vector<uint8_t>& reply);
  bool authorise(const uint8_t* payload, int32_t length, uint32_t& replyType, std::vector<uint8_t>& reply);
  void transact(const uint8_t* payload, int32_t length, uint32_t& replyType, std::vector<uint8_t>& reply,
                const ServerGatewayRelayTurn& turn);

  // "label: " or nothing, before each line the session logs.
  std::string logPrefix() const;
  // Logs the line after the connection's label and keeps it for TakeNotes.
  void note(const std::string& text);

  ServerGatewayTurnTransact relay_;
  const std::string user_, password_, label_;
  std::string salt_;
  bool authorised_ = false;
  int32_t failedLogins_ = 0;
  int32_t salts_ = 0;
  std::vector<std::string> notes_;
};

// Why serving a connection ended.
enum class ServerGatewayEnd : int32_t {
  kClosed,        // the peer closed the connection
  kStopped,       // the stop flag was set
  kIdle,          // nothing came for the idle time
  kSlowFrame,     // a frame was not whole in time after its first byte
  kReceiveError,  // reading failed, or a header was not a frame's
  kRefused,       // the session ended it (a bad header, too many salts or logins)
};

// The observer, when given, sees the type of each request and of its reply.
using ServerGatewayObserver = std::function<void(uint32_t request, uint32_t reply)>;
// A line for the server's own log.
using ServerGatewayNote = std::function<void(const char* text)>;

struct ServerGatewayServeOptions {
  const std::atomic<bool>* stop = nullptr;  // looked at twice a second
  int32_t idleMs = kServerGatewayIdleMs;
  int32_t frameMs = kServerGatewayFrameMs;
  int32_t loginMs = kServerGatewayLoginMs;
  ServerGatewayObserver observer;
  // Told when the salt rate holds requests back (at most every 10 s), when
  // a login uses up the set of salts, and when the session closes the
  // connection (too many salt requests or failed logins).
  ServerGatewayNote note;
  // Where the connection's salt requests stand in the salt line among those
  // that have had as many salts: lower first.
  int32_t saltRank = 0;
};

// Reads requests from the connected handle and answers each in turn until
// the peer closes, a request cannot be read, the session asks to close, a
// time limit passes (the login time from opening until the session is
// authorised, which also ends a frame begun before it and a wait for a
// salt; the idle time since opening or the last request answered while
// authorised; the frame time) or stop becomes true. All of them run on the
// program's clock. A frame is read whole however its bytes arrive. A salt
// request waits its turn at the process's salt rate, at the connection's
// rank. A 1001 is relayed within its client's wait (from the moment it was
// read) and while the peer is there and stop is not set; when either goes,
// nothing is sent and serving ends. A header that
// announces an impossible length is answered 99 with the type it gave and
// ends the connection, since what follows it is no frame. The handle is not closed; shutting it
// down from another thread ends serving at once. The reason's text goes to
// text (size bytes) when given.
ServerGatewayEnd serveServerGateway(int handle, ServerGatewaySession& session,
                                    const ServerGatewayServeOptions& options = {}, char* text = nullptr,
                                    int32_t size = 0);

// The peer of a connected handle has closed (or reset) its end: what it
// asked can no longer be answered. Does not wait.
bool serverGatewayPeerGone(int handle);

// The client's reading of the reply to a 1001: a complete result for 2001
// (unit byte, then the PDU; copied), else null with the failure's text,
// naming the server by host and port.
MBResult* readServerGatewayReply(uint32_t type, const uint8_t* payload, int32_t length, const char* host, int port,
                                 char* errorText, int32_t size);

// The salts of the process: one cycle through all 65,536, in an order drawn
// at random when the first is needed, so that each salt comes back only
// after all the others; a salt that served a login is not issued again
// until every salt has served one, and then the whole set is free again in
// a new order.
// Waits until the rate (kServerGatewaySaltsPerSecond, on the program's
// clock) lets one more salt go: in line with the other connections
// waiting, those that have had fewer salts (had) first, among those the
// lower rank, else in the order they asked. False when stop is set or the
// clock reaches deadlineMs first. When the rate held a request back and the
// last note is 10 s old or more, note gets a line saying so (also logged).
bool awaitServerGatewaySaltTurn(int32_t had, int64_t deadlineMs, const std::atomic<bool>* stop,
                                std::string& note, int32_t rank = 0);
// Salt requests waiting for their turn now.
int32_t serverGatewaySaltRequestsWaiting();
// Draws a new cycle from its start, forgets which salts served a login and
// fills the rate's burst again, so that a test can watch a whole cycle and
// the rate from a known state.
void resetServerGatewaySalts();

// A text message's bytes with its NUL, cut to 255 characters.
void serverGatewayText(std::vector<uint8_t>& out, const char* text);
// A received text: the payload up to its first NUL, at most size - 1
// characters (a payload without a NUL is taken whole).
void serverGatewayReadText(const uint8_t* payload, int32_t length, char* out, int32_t size);
