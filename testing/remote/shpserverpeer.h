// P5: an SHP server on loopback that runs one QVTransactionServer per
// accepted connection with a scripted handler. It records every command
// (id, request record, client text) and every frame type that arrived, and
// answers as the script says: a data record, done (22101), a status
// (10 {code, text}) or an error text (1), after a delay, or not at all, or
// by closing the connection. It can also answer the transaction-id request
// under a wrong reply id.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TcpTestPeer;

struct PeerCommand {
  int32_t id = 0;
  std::vector<uint8_t> request;  // the request record as it came
  std::string clientText;
};

struct PeerReply {
  enum class Kind { Data, Done, Status, ErrorText, Silent, Close };
  Kind kind = Kind::Done;
  int32_t replyId = 0;          // Data: 0 answers under the command id
  std::vector<uint8_t> bytes;   // Data: the reply record
  bool encrypt = true;          // Data: false sends it plain
  int32_t code = 0;             // Status
  std::string text;             // Status, ErrorText
  int delayMs = 0;              // before answering

  static PeerReply data(std::vector<uint8_t> record, bool encrypted = true);
  static PeerReply done();
  static PeerReply status(int32_t code, std::string text);
  static PeerReply errorText(std::string text);
  static PeerReply silent();
  static PeerReply close();
};

class ShpServerPeer {
 public:
  using Script = std::function<PeerReply(const PeerCommand&)>;
  // Runs on the bare connection before the transaction server takes it
  // (a relay's greeting); false closes the connection.
  using Greeting = std::function<bool(int fd)>;
  explicit ShpServerPeer(Script script, Greeting greeting = nullptr);
  ~ShpServerPeer();
  ShpServerPeer(const ShpServerPeer&) = delete;
  ShpServerPeer& operator=(const ShpServerPeer&) = delete;

  int Port() const;
  // Replies to the transaction-id request come under this id (0: 101).
  void SetTxIdReplyId(int32_t id);
  // False: commands are recorded without their request bytes (a long run
  // of large requests, as a benchmark sends, holds no copy of each).
  void KeepRequests(bool keep);
  std::vector<PeerCommand> Commands();
  // Frame types in the order they arrived, over all connections.
  std::vector<int32_t> FrameTypes();
  int32_t Connections();
  // Waits up to timeoutMs until count commands have been handled.
  bool WaitForCommands(size_t count, int timeoutMs = 10000);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<TcpTestPeer> tcp_;
};

// A TcpTestPeer handler that sends every SHP frame back as it came until
// the client goes: the bare far end that benchmarks measure beside.
void shpEchoConnection(int fd);
