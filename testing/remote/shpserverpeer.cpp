/*
 * Runs a scripted server end for each accepted connection. A PeerConnection stands between the
 * socket and the transaction server: frames pass through it on the way in, and sends pass through
 * it on the way out. Decoded commands reach the script through its Handler, are recorded in the
 * shared State and are then answered through the transaction server. The connection's own thread
 * only sets this up, waits for the end and tears it down. State has one mutex for the records,
 * while each connection has another for its server pointer and its end.
 */
#include "testing/remote/shpserverpeer.h"

#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

#include "RemoteQV/txnserver.h"
#include "qvtoolslib/blob.h"
#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/shpsocket.h"
#include "testing/tcppeer.h"

namespace {

constexpr int32_t kTxIdRequest = 101;
constexpr int32_t kDone = 22101;

}  // namespace

PeerReply PeerReply::data(std::vector<uint8_t> record, bool encrypted) {
  PeerReply r;
  r.kind = Kind::Data;
  r.bytes = std::move(record);
  r.encrypt = encrypted;
  return r;
}
PeerReply PeerReply::done() { return PeerReply{}; }
PeerReply PeerReply::status(int32_t code, std::string text) {
  PeerReply r;
  r.kind = Kind::Status;
  r.code = code;
  r.text = std::move(text);
  return r;
}
PeerReply PeerReply::errorText(std::string text) {
  PeerReply r;
  r.kind = Kind::ErrorText;
  r.text = std::move(text);
  return r;
}
PeerReply PeerReply::silent() {
  PeerReply r;
  r.kind = Kind::Silent;
  return r;
}
PeerReply PeerReply::close() {
  PeerReply r;
  r.kind = Kind::Close;
  return r;
}

struct ShpServerPeer::State {
  // Called without the mutex, so a script may run on several connections at once and has to guard
  // its own data.
  Script script;
  std::mutex mutex;
  // Notified after a command is recorded, which is what WaitForCommands waits on.
  std::condition_variable changed;
  std::vector<PeerCommand> commands;
  std::vector<int32_t> frames;
  int32_t connections = 0;
  // 0 leaves the id request to the transaction server.
  int32_t txIdReplyId = 0;
  bool keepRequests = true;
};

namespace {

// One connection: sees each frame first (to record its type, or to answer
// the id request under a wrong id), then hands it to the transaction server.
class PeerConnection : public SHPSocket, public SHPReceiver {
 public:
  PeerConnection(ShpServerPeer::State& state, const CountedPtr<SHPSocket>& socket)
      : state_(state), socket_(socket), handler_(*this) {}

  // SHPSocket: what the transaction server sees.
  bool Send(uint32_t type, const void* p, int32_t n, char* e, int32_t s) override {
    return socket_->Send(type, p, n, e, s);
  }
  bool SendRaw(const void* b, int32_t n, char* e, int32_t s) override { return socket_->SendRaw(b, n, e, s); }
  void Listen(SHPReceiver* receiver) override {
    // Set before the socket starts listening, because a frame may arrive at once and would be
    // dropped while inner_ is null.
    inner_ = receiver;
    socket_->Listen(this);
  }
  void Close() override { socket_->Close(); }
  SHPResult* Result(int32_t ms) override { return socket_->Result(ms); }

  // SHPReceiver: the wire side.
  void Received(uint32_t type, const uint8_t* payload, int32_t length) override {
    int32_t wrongId = 0;
    {
      // The lock covers just the bookkeeping and is released before anything is sent or passed on,
      // since passing a frame on may lead to Command, which takes the same mutex.
      std::lock_guard<std::mutex> g(state_.mutex);
      state_.frames.push_back(static_cast<int32_t>(type));
      wrongId = state_.txIdReplyId;
    }
    // The answer is an empty frame under the wrong id, and the transaction server does not get to
    // see the request.
    if (type == kTxIdRequest && wrongId != 0) {
      char e[256];
      socket_->Send(static_cast<uint32_t>(wrongId), nullptr, 0, e, sizeof e);
      return;
    }
    if (inner_ != nullptr) inner_->Received(type, payload, length);
  }
  void Arriving(uint32_t type, const uint8_t* payload, int32_t from, int32_t to, int32_t length) override {
    if (inner_ != nullptr) inner_->Arriving(type, payload, from, to, length);
  }
  void ReceiveError(const char* text) override {
    if (inner_ != nullptr) inner_->ReceiveError(text);
  }
  void Closed() override {
    // The transaction server hears of the end first; finish then wakes the connection's thread,
    // which goes on to destroy that server.
    if (inner_ != nullptr) inner_->Closed();
    finish();
  }

  // The script, as the transaction server's handler.
  class Handler : public QVTransactionServerParent {
   public:
    explicit Handler(PeerConnection& c) : c_(c) {}
    void Command(int32_t id, const CountedPtr<Blob>& payload, const char* clientText) override {
      c_.Command(id, payload, clientText);
    }
    void ReceiveError(const char*) override {}
    void Closed() override {}

   private:
    PeerConnection& c_;
  };
  Handler* handler() { return &handler_; }
  void Command(int32_t id, const CountedPtr<Blob>& payload, const char* clientText);

  // The server starts receiving inside its constructor, so a command may
  // come before the pointer is known: Command waits for it.
  void SetServer(QVTransactionServer* server) {
    std::lock_guard<std::mutex> g(endMutex_);
    server_ = server;
    endCv_.notify_all();
  }
  // Blocks until the pointer is known or the connection has ended. It returns null only if the end
  // came before SetServer, so callers have to test for that.
  QVTransactionServer* server() {
    std::unique_lock<std::mutex> l(endMutex_);
    endCv_.wait(l, [this] { return server_ != nullptr || ended_; });
    return server_;
  }
  void WaitEnd() {
    std::unique_lock<std::mutex> l(endMutex_);
    endCv_.wait(l, [this] { return ended_; });
  }

 private:
  // Called when the wire closes or the script asks to close; a second call changes nothing.
  // Notifying under the lock keeps a woken waiter from going on before the notification is done.
  void finish() {
    std::lock_guard<std::mutex> g(endMutex_);
    ended_ = true;
    endCv_.notify_all();
  }

  ShpServerPeer::State& state_;
  CountedPtr<SHPSocket> socket_;
  SHPReceiver* inner_ = nullptr;
  QVTransactionServer* server_ = nullptr;
  Handler handler_;
  std::mutex endMutex_;
  std::condition_variable endCv_;
  bool ended_ = false;
};

// Runs the script, records the command, waits out the delay and then answers. Because recording
// precedes the answer, WaitForCommands can return while the reply is still on its way.
void PeerConnection::Command(int32_t id, const CountedPtr<Blob>& payload, const char* clientText) {
  PeerCommand c;
  c.id = id;
  if (payload) c.request.assign(payload->Data(), payload->Data() + payload->Size());
  c.clientText = clientText;
  // Without a script the command is answered with done.
  const PeerReply r = state_.script ? state_.script(c) : PeerReply::done();
  {
    std::lock_guard<std::mutex> g(state_.mutex);
    // Dropped only now, after the script has seen the whole request; assigning a new vector also
    // gives up the old buffer, which clear() would keep.
    if (!state_.keepRequests) c.request = std::vector<uint8_t>();
    state_.commands.push_back(std::move(c));
  }
  state_.changed.notify_all();
  if (r.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
  QVTransactionServer* answerer = server();
  // The connection ended before its server was known, so there is nobody to answer.
  if (answerer == nullptr) return;
  char e[256];
  switch (r.kind) {
    case PeerReply::Kind::Data: {
      BlobRef bytes(r.bytes.data(), static_cast<int32_t>(r.bytes.size()));
      answerer->SendResponseCmd(r.replyId != 0 ? r.replyId : id, &bytes, e, sizeof e, r.encrypt);
      break;
    }
    case PeerReply::Kind::Done: answerer->SendResponseCmd(kDone, nullptr, e, sizeof e, true); break;
    case PeerReply::Kind::Status: answerer->SendStatus(r.code, r.text.c_str()); break;
    case PeerReply::Kind::ErrorText: answerer->SendErrorText(r.text.c_str()); break;
    case PeerReply::Kind::Silent: break;
    // Only wakes WaitEnd; the connection's thread does the actual teardown.
    case PeerReply::Kind::Close: finish(); break;
  }
}

}  // namespace

ShpServerPeer::ShpServerPeer(Script script, Greeting greeting) : state_(std::make_shared<State>()) {
  state_->script = std::move(script);
  // The handler captures this shared pointer and not the ShpServerPeer, so the state lives as long
  // as the handler does.
  std::shared_ptr<State> state = state_;
  tcp_ = std::make_unique<TcpTestPeer>([state, greeting](int fd) {
    {
      std::lock_guard<std::mutex> g(state->mutex);
      ++state->connections;
    }
    if (greeting && !greeting(fd)) return;
    // The socket gets a duplicate descriptor, so fd itself stays with the TcpTestPeer.
    CountedPtr<SHPSocket> socket(newSHPSocket(CountedPtr<TcpSocket>(newTcpSocket(dup(fd)))));
    if (!socket) return;
    // The raw pointer is kept for calls that SHPSocket does not offer, and is valid as long as
    // face is. The server uses both the face and the handler inside the connection, so it has to
    // be destroyed before them.
    auto* connection = new PeerConnection(*state, socket);
    CountedPtr<SHPSocket> face(connection);  // owns the connection
    std::unique_ptr<QVTransactionServer> server(newQVTransactionServer(face, connection->handler(), "P5"));
    connection->SetServer(server.get());
    connection->WaitEnd();
    server.reset();  // stops the receive thread before the socket goes
  });
}

ShpServerPeer::~ShpServerPeer() { tcp_.reset(); }

int ShpServerPeer::Port() const { return tcp_->Port(); }

void ShpServerPeer::SetTxIdReplyId(int32_t id) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->txIdReplyId = id;
}

void ShpServerPeer::KeepRequests(bool keep) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->keepRequests = keep;
}

// Returns a copy, so the caller can read it while further commands come in.
std::vector<PeerCommand> ShpServerPeer::Commands() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->commands;
}

std::vector<int32_t> ShpServerPeer::FrameTypes() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->frames;
}

int32_t ShpServerPeer::Connections() {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->connections;
}

// The count runs from the peer's construction and not from this call: after 3 commands, waiting
// for 4 waits for one more. False means the time ran out first.
bool ShpServerPeer::WaitForCommands(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> l(state_->mutex);
  return state_->changed.wait_for(l, std::chrono::milliseconds(timeoutMs),
                                  [&] { return state_->commands.size() >= count; });
}

void shpEchoConnection(int fd) {
  CountedPtr<SHPSocket> s(newSHPSocket(CountedPtr<TcpSocket>(newTcpSocket(dup(fd)))));
  if (!s) return;
  for (;;) {
    CountedPtr<SHPResult> r(s->Result(10000));
    // No result after the 10000 ms wait, or one that is not complete, ends the echo, as does a
    // failed send.
    if (!r || r->GetState() != kSHPComplete) return;
    char text[kTcpTextSize];
    if (!s->Send(r->GetType(), r->Data(), r->GetLength(), text, sizeof text)) return;
  }
}
