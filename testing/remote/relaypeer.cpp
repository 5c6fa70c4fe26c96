/*
 * Answers identification datagrams over UDP and plays the relay's greeting over TCP before a
 * connection is passed to the P5 handler. RelayPeer and DirectServerPeer build their TCP server
 * first and then an IdResponder on the port that server got, so both protocols share one number.
 * What a test changes or reads lies in State objects held jointly with the callbacks; their mutex
 * is released before anything is sent.
 */
#include "testing/remote/relaypeer.h"

#include <arpa/inet.h>

#include <cstring>

#include "testing/tcppeer.h"
#include "testing/udppeer.h"

namespace {

constexpr uint32_t kStartWord = 0x76E6D291u;
constexpr uint32_t kSendControllerName = 14102;
constexpr uint32_t kServerAnswer = 1000;
constexpr uint32_t kErrorAnswer = 1;
constexpr int32_t kIdMagic = 1001;

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Lays out start word, type and payload length as little-endian u32, then the payload; the length
// does not count these first 12 bytes.
std::vector<uint8_t> frame(uint32_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> b;
  put32(b, kStartWord);
  put32(b, type);
  put32(b, static_cast<uint32_t>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

}  // namespace

struct IdResponder::State {
  std::mutex mutex;
  std::vector<uint8_t> reply;
  bool silent = false;
  int32_t requests = 0;
};

std::vector<uint8_t> IdResponder::Reply(const std::string& name, int32_t version) {
  std::vector<uint8_t> b;
  put32(b, static_cast<uint32_t>(kIdMagic));
  std::vector<uint8_t> text(256, 0);
  // At most 255 characters go into the zeroed field, so its last byte stays NUL: a 300-character
  // name loses 45. The whole reply is 4 + 256 + 4 = 264 bytes.
  std::memcpy(text.data(), name.data(), std::min<size_t>(name.size(), 255));
  b.insert(b.end(), text.begin(), text.end());
  put32(b, static_cast<uint32_t>(version));
  return b;
}

IdResponder::IdResponder(int port, std::string name, int32_t version) : state_(std::make_shared<State>()) {
  state_->reply = Reply(name, version);
  std::shared_ptr<State> state = state_;
  udp_ = std::make_unique<UdpTestPeer>(
      [state](UdpTestPeer& peer, const std::vector<uint8_t>& datagram, const sockaddr_in& from) {
        std::vector<uint8_t> reply;
        {
          std::lock_guard<std::mutex> g(state->mutex);
          // The size is tested first because get32 reads four bytes unchecked. Datagrams that fail
          // here are neither answered nor counted.
          if (datagram.size() != 4 || get32(datagram.data()) != static_cast<uint32_t>(kIdMagic)) return;
          // Counted before the silent check, so Requests() includes those left unanswered.
          ++state->requests;
          if (state->silent) return;
          reply = state->reply;
        }
        peer.Reply(from, reply.data(), reply.size());
      },
      port);
}

IdResponder::~IdResponder() = default;

int IdResponder::Port() const { return udp_->Port(); }

void IdResponder::SetReply(std::string name, int32_t version) { SetRawReply(Reply(name, version)); }

void IdResponder::SetRawReply(std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->reply = std::move(bytes);
}

void IdResponder::SetSilent(bool silent) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->silent = silent;
}

int32_t IdResponder::Requests() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->requests;
}

RelayAnswer RelayAnswer::server(int32_t version) {
  RelayAnswer a;
  a.version = version;
  return a;
}
RelayAnswer RelayAnswer::error(std::string text) {
  RelayAnswer a;
  a.kind = Kind::Error;
  a.text = std::move(text);
  return a;
}
// The type given does not matter to the outcome: even with 1000 the greeting ends in false, as
// only Kind::Server goes on to P5.
RelayAnswer RelayAnswer::other(uint32_t type) {
  RelayAnswer a;
  a.kind = Kind::Other;
  a.type = type;
  return a;
}
RelayAnswer RelayAnswer::silent() {
  RelayAnswer a;
  a.kind = Kind::Silent;
  return a;
}

struct RelayPeer::State {
  std::mutex mutex;
  RelayAnswer answer;
  std::vector<std::string> names;
};

namespace {

// The relay's side of the greeting; true when the connection goes on to P5.
bool relayGreeting(RelayPeer::State& state, int fd) {
  uint8_t header[12];
  if (!TcpTestPeer::ReadExact(fd, header, sizeof header) || get32(header) != kStartWord) return false;
  const uint32_t type = get32(header + 4);
  const uint32_t length = get32(header + 8);
  if (length > 65536) return false;
  std::vector<uint8_t> payload(length);
  if (length > 0 && !TcpTestPeer::ReadExact(fd, payload.data(), length)) return false;
  if (type != kSendControllerName) return false;
  RelayAnswer answer;
  {
    std::lock_guard<std::mutex> g(state.mutex);
    // The name ends at the first NUL or, without one, at the payload's end. It is recorded
    // whatever the answer will be.
    state.names.emplace_back(reinterpret_cast<const char*>(payload.data()),
                             strnlen(reinterpret_cast<const char*>(payload.data()), payload.size()));
    // The copy settles the answer for this connection; a later SetAnswer touches only greetings
    // that have not come this far.
    answer = state.answer;
  }
  std::vector<uint8_t> body;
  switch (answer.kind) {
    case RelayAnswer::Kind::Server:
      put32(body, static_cast<uint32_t>(answer.version));
      // The length field follows the cut body: 12 + 2 = 14 bytes go out instead of 16, and the
      // greeting still counts as passed.
      if (answer.shortServer) body.resize(2);
      return TcpTestPeer::WriteAll(fd, frame(kServerAnswer, body).data(), 12 + body.size());
    case RelayAnswer::Kind::Error:
      body.assign(answer.text.begin(), answer.text.end());
      body.push_back(0);
      TcpTestPeer::WriteAll(fd, frame(kErrorAnswer, body).data(), 12 + body.size());
      return false;
    case RelayAnswer::Kind::Other:
      put32(body, 0);
      TcpTestPeer::WriteAll(fd, frame(answer.type, body).data(), 12 + body.size());
      return false;
    case RelayAnswer::Kind::Silent: {
      // Holds the connection until the client gives up.
      uint8_t byte;
      // The bytes read are thrown away; the wait ends when ReadExact fails.
      while (TcpTestPeer::ReadExact(fd, &byte, 1)) {
      }
      return false;
    }
  }
  return false;
}

}  // namespace

RelayPeer::RelayPeer(RelayAnswer answer, ShpServerPeer::Script script) : state_(std::make_shared<State>()) {
  state_->answer = std::move(answer);
  std::shared_ptr<State> state = state_;
  server_ = std::make_unique<ShpServerPeer>(std::move(script), [state](int fd) { return relayGreeting(*state, fd); });
  // Needs server_ to exist already, since the responder takes over its port number.
  id_ = std::make_unique<IdResponder>(server_->Port(), "P6 relay", 1);
}

RelayPeer::~RelayPeer() {
  id_.reset();
  server_.reset();
}

void RelayPeer::SetAnswer(RelayAnswer answer) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->answer = std::move(answer);
}

std::vector<std::string> RelayPeer::ControllerNames() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->names;
}

// Members are initialised in the order of their declaration, server_ before id_, so id_ can ask
// for the port. Swapping the two declarations in the class would call Port() through a pointer not
// yet set.
DirectServerPeer::DirectServerPeer(std::string name, int32_t version, ShpServerPeer::Script script)
    : server_(std::make_unique<ShpServerPeer>(std::move(script))),
      id_(std::make_unique<IdResponder>(server_->Port(), std::move(name), version)) {}
