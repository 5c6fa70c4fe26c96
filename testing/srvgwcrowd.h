// ServerGatewayCrowd: many clients of a server gateway that do not have the
// password, all on one thread of their own, as an attacker would run them.
// Client i connects from the loopback address 127.0.0.0 + first + i % count
// and, whenever the server closes it, connects again after a pause (and,
// if asked, no sooner than its address's pace and the crowd's rate allow;
// the clients take turns at the rate). Written
// from the wire description: SHP frames (magic 0x76E6D291, type, payload
// length, little-endian) carrying salt requests (101, answered 201 with 4
// hexadecimal digits), logins (102: MD5 of salt and password, then the user
// name) and their answers (202 accepted, 203 refused).
//
// Three kinds take turns by client number: a holder connects and sends
// nothing; a trickler sends a salt request one byte at a time; a grinder
// asks for salts and answers each with a wrong login. A crowd may also be
// of holders only or of grinders only. In replay mode every client asks
// for salts only, and answers the recorded salt, when it comes, with the
// recorded login.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ServerGatewayCrowd {
 public:
  enum class Kinds { kMixed, kHolders, kGrinders };
  struct Options {
    int port = 0;
    int clients = 1000;
    int addresses = 50;
    int firstAddress = 2;  // 127.0.0.2 on; 0x10001 is 127.1.0.1
    int reconnectMs = 250;
    // An address starts a connection at most this often (0: as often as
    // its clients like), so that a server's rate per address never bites.
    int addressPaceMs = 0;
    // Connections the crowd starts in a second at most (0: no limit).
    int connectsPerSecond = 0;
    Kinds kinds = Kinds::kMixed;
    int trickleMs = 400;  // between the bytes of a trickler
    // Replay mode when recordedLogin is not empty.
    std::string recordedSalt;
    std::vector<uint8_t> recordedLogin;
  };
  struct Counts {
    int64_t connects = 0;        // connections the system completed
    int64_t closedByServer = 0;  // connections that ended from the server's side
    int64_t salts = 0;           // salts received
    int64_t distinctSalts = 0;
    int64_t recordedSaltSeen = 0;  // times the recorded salt came
    int64_t refusals = 0;          // 203 answers
    int64_t accepted = 0;          // 202 answers: a login that should never pass
  };

  explicit ServerGatewayCrowd(const Options& options);
  ~ServerGatewayCrowd();  // stops
  ServerGatewayCrowd(const ServerGatewayCrowd&) = delete;
  ServerGatewayCrowd& operator=(const ServerGatewayCrowd&) = delete;

  // Closes every client; the thread ends.
  void Stop();
  Counts Now() const;

  // A login payload: MD5 of salt and password, then the user and a NUL.
  static std::vector<uint8_t> Login(const std::string& salt, const std::string& password, const std::string& user);
  // The whole SHP frame of a message.
  static std::vector<uint8_t> Frame(uint32_t type, const std::vector<uint8_t>& payload);

 private:
  struct Client;
  void run();
  void connect(Client& c, int64_t now);
  void opened(Client& c, int64_t now);
  void readable(Client& c, int64_t now);
  void answer(Client& c, uint32_t type, const std::vector<uint8_t>& payload);
  void drop(Client& c, int64_t now, bool byServer);
  void send(Client& c, const std::vector<uint8_t>& bytes);

  const Options options_;
  std::vector<Client> clients_;
  std::vector<int64_t> addressFree_;  // when each address may connect again
  double nextConnect_ = 0;            // when the crowd's rate lets the next one go, in ms
  size_t turn_ = 0;                   // the client that tries first
  std::vector<uint8_t> seen_;  // one flag per salt value
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> connects_{0}, closed_{0}, salts_{0}, distinct_{0}, recorded_{0}, refusals_{0},
      accepted_{0};
  std::thread thread_;
};
