/*
 * Asks a server for its identification text and version over UDP and waits for the answer. Query
 * sends a small request and sleeps on a condition variable; the socket's receive thread stores the
 * outcome under mutex_ and wakes it. The outcome fields belong to the client, not to one call, so
 * queries on the same client must not overlap. queryUdpId wraps one such exchange and can also
 * compare the text.
 */
#include "qvtoolslib/udpid.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/udp.h"
#include "tools_src/udpid_reply.h"

namespace {

// Built from single bytes, so host byte order and alignment do not matter: E9 03 00 00 gives 233 +
// 3 * 256 = 1001.
int32_t readLE32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Both sides are in network byte order, so they compare without conversion. Both must hold IPv4
// addresses.
bool sameEndpoint(TCPAddress* a, TCPAddress* b) {
  const auto* x = reinterpret_cast<const sockaddr_in*>(a->Sockaddr());
  const auto* y = reinterpret_cast<const sockaddr_in*>(b->Sockaddr());
  return x->sin_addr.s_addr == y->sin_addr.s_addr && x->sin_port == y->sin_port;
}

class UdpIDclientImpl : public UdpRcvr, public UdpIDclient {
 public:
  UdpIDclientImpl(const char* host, int32_t port);
  ~UdpIDclientImpl() override;

  bool Query(char* text, int32_t textSize, int32_t& value, char* errorText, int32_t size) override;
  void Received(const uint8_t* data, int count, TCPAddress* sender) override;
  void ReceiveError(const char* text) override;

 private:
  void signal();

  char errorText_[1024];
  CountedPtr<UdpSocket> socket_;
  CountedPtr<TCPAddress> server_;
  bool initialised_ = false;
  std::mutex mutex_;
  std::condition_variable replied_;
  bool signalled_ = false;
  char replyText_[kUdpIdTextSize] = {};
  int32_t replyValue_ = 0;
  // Stays true until a well-formed reply arrives, so any other wake-up counts as an error.
  bool error_ = true;
};

UdpIDclientImpl::UdpIDclientImpl(const char* host, int32_t port)
    : socket_(newUdpSocket(0)), server_(newTCPAddress(host, port)) {
  errorText_[0] = '\0';
  const char* reason = "out of memory";
  if (!socket_ || !server_) {
    std::snprintf(errorText_, sizeof errorText_, "Init Error:(%s)", reason);
    return;
  }
  // An address that did not resolve would send to 0.0.0.0: refuse it here.
  if (!server_->IsValid(&reason) || !socket_->Listen(this, &reason)) {
    std::snprintf(errorText_, sizeof errorText_, "Init Error:(%s)", reason);
    return;
  }
  // Set only after Listen succeeded, so the destructor detaches only a receiver that was attached.
  // Until then Query just hands out errorText_.
  initialised_ = true;
}

// Stops delivery first: Listen waits for a callback in progress.
UdpIDclientImpl::~UdpIDclientImpl() {
  const char* ignored = nullptr;
  if (initialised_) socket_->Listen(nullptr, &ignored);
}

bool UdpIDclientImpl::Query(char* text, int32_t textSize, int32_t& value, char* errorText, int32_t size) {
  if (!initialised_) {
    copyString(errorText, errorText_, size);
    return false;
  }
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Reset before sending: a reply can arrive before the wait below begins, and a later reset
    // would erase it.
    error_ = true;
    signalled_ = false;
  }
  // Low byte first: 1001 is 0x03E9, so the request is E9 03 00 00.
  const uint8_t request[4] = {kUdpIdMagic & 0xFF, kUdpIdMagic >> 8, 0, 0};
  const char* sendText = nullptr;
  if (!socket_->SendTo(request, sizeof request, server_.get(), &sendText)) {
    copyString(errorText, sendText, size);
    return false;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers a reply that came before the wait as well as spurious wake-ups.
  if (!replied_.wait_for(lock, std::chrono::milliseconds(kUdpIdWaitMs), [this] { return signalled_; })) {
    std::snprintf(errorText, static_cast<size_t>(size), "Server not responding");
    return false;
  }
  if (error_) {
    std::snprintf(errorText, static_cast<size_t>(size), "Server error");
    return false;
  }
  // Copied under the lock: the receive thread may store the next datagram.
  copyString(text, replyText_, textSize);
  value = replyValue_;
  return true;
}

// Only the server asked answers; datagrams from anywhere else are dropped
// without ending the wait.
void UdpIDclientImpl::Received(const uint8_t* data, int count, TCPAddress* sender) {
  // Read without the lock, as server_ does not change after construction.
  if (sender == nullptr || !sameEndpoint(sender, server_.get())) return;
  std::lock_guard<std::mutex> g(mutex_);
  // A malformed datagram from the server also ends the wait, but leaves error_ as it was.
  if (readUdpIdReply(data, count, replyText_, sizeof replyText_, replyValue_)) error_ = false;
  signalled_ = true;
  replied_.notify_all();
}

void UdpIDclientImpl::ReceiveError(const char*) { signal(); }

void UdpIDclientImpl::signal() {
  std::lock_guard<std::mutex> g(mutex_);
  signalled_ = true;
  replied_.notify_all();
}

}  // namespace

bool readUdpIdReply(const uint8_t* data, int count, char* text, int32_t textSize, int32_t& value) {
  // The size is tested before the first read, so a short datagram is not read past its end: 4 +
  // 256 + 4 = 264 bytes.
  if (data == nullptr || count != kUdpIdReplySize || readLE32(data) != kUdpIdMagic) return false;
  char field[kUdpIdTextSize];
  std::memcpy(field, data + 4, sizeof field);
  field[kUdpIdTextSize - 1] = '\0';  // the text ends inside its field
  copyString(text, field, textSize);
  value = readLE32(data + 4 + kUdpIdTextSize);
  return true;
}

UdpIDclient* newUdpIDclient(const char* host, int32_t port) { return new (std::nothrow) UdpIDclientImpl(host, port); }

bool queryUdpId(const char* host, int32_t port, int32_t& value, const char* expected) {
  CountedPtr<UdpIDclient> client(newUdpIDclient(host, port));
  if (!client) return false;
  char text[kUdpIdTextSize];
  int32_t v = 0;
  char errorText[256];
  if (!client->Query(text, sizeof text, v, errorText, sizeof errorText)) return false;
  if (expected != nullptr && std::strcmp(text, expected) != 0) return false;
  // Written only on full success, so a failure or a different text leaves the caller's value
  // alone.
  value = v;
  return true;
}
