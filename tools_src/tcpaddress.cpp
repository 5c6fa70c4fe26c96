/*
 * Holds an IPv4 address with its port, host name and printable forms. The factories return null
 * only when memory runs out; a host that cannot be resolved still gives an object, whose IsValid
 * returns false with the reason. resolve tries the host as a numeric address before it looks the
 * name up, and checks the port last. The texts returned live inside the object.
 */
#include "qvtoolslib/tcpaddress.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "qvtoolslib/textutil.h"
#include "tools_src/hostlookup.h"

namespace {

std::atomic<bool> socketsStarted{false};
char startupText[256] = "";

class TCPAddressImpl : public TCPAddress {
 public:
  TCPAddressImpl() { address_.sin_family = AF_INET; }
  // timeoutMs below 0: the lookup of a host name takes as long as it takes.
  void resolve(const char* host, int port, int32_t timeoutMs);
  void setBroadcast(int port);
  void setFrom(const sockaddr_in& a);

  const sockaddr* Sockaddr() override { return reinterpret_cast<const sockaddr*>(&address_); }
  int SockaddrLength() override { return static_cast<int>(sizeof address_); }
  const char* AddressText() override { return dotted_; }
  int Port() override { return port_; }
  const char* Text() override {
    // Written anew into the same member at each call, so an earlier pointer shows the new text.
    std::snprintf(text_, sizeof text_, "%s(%s:%d)", host_, dotted_, port_);
    return text_;
  }
  bool IsValid(const char** errorText) override {
    if (errorText != nullptr) *errorText = error_;
    return valid_;
  }

 private:
  void setPort(int port) {
    // Keeps the low 16 bits: 65616 becomes 80. This is why resolve tests the port it was given and
    // not port_.
    port_ = port & 0xFFFF;
    address_.sin_port = htons(static_cast<uint16_t>(port_));
  }
  void fillDotted() { inet_ntop(AF_INET, &address_.sin_addr, dotted_, sizeof dotted_); }

  sockaddr_in address_{};
  char host_[256] = "";
  char dotted_[256] = "";
  int port_ = 0;
  char text_[1024] = "";
  char error_[256] = "";
  bool valid_ = true;
};

void TCPAddressImpl::resolve(const char* host, int port, int32_t timeoutMs) {
  copyString(host_, host, sizeof host_);
  setPort(port);
  // valid_ starts out true for the addresses made without a lookup; here it has to be earned.
  valid_ = false;
  const char* startText = nullptr;
  if (!wsaStartup(&startText)) {
    copyString(error_, startText, sizeof error_);
  } else if (inet_aton(host_, &address_.sin_addr) != 0) {
    valid_ = true;
  } else {
    bool timedOut = false;
    // An empty name skips the lookup and ends in the last message below.
    if (host_[0] != '\0' && lookUpHost(host_, timeoutMs, address_.sin_addr, timedOut)) {
      valid_ = true;
    } else if (timedOut) {
      formatToBuffer(error_, sizeof error_, "Hostname(%s) not resolved within %d ms", host_, timeoutMs);
    } else {
      formatToBuffer(error_, sizeof error_, "Hostname(%s) could not be resoved ", host_);
    }
  }
  // A port past 16 bits would reach another port: the address is refused.
  if (valid_ && (port < 0 || port > 0xFFFF)) {
    formatToBuffer(error_, sizeof error_, "TCP port %d is out of range (0 to 65535).", port);
    valid_ = false;
  }
  // Also wipes an address that did resolve but came with a bad port, so a refused object shows
  // 0.0.0.0.
  if (!valid_) address_.sin_addr.s_addr = 0;
  fillDotted();
}

void TCPAddressImpl::setBroadcast(int port) {
  copyString(host_, "0.0.0.0", sizeof host_);
  address_.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  setPort(port);
  fillDotted();
}

void TCPAddressImpl::setFrom(const sockaddr_in& a) {
  address_ = a;
  address_.sin_family = AF_INET;
  // The port is stored in both byte orders, network order in address_ and host order in port_.
  // host_ stays empty, so Text() begins with the bracket.
  port_ = ntohs(a.sin_port);
  fillDotted();
}

}  // namespace

bool wsaStartup(const char** errorText) {
  // Nothing to start for POSIX sockets; the flag keeps the contract.
  socketsStarted.store(true);
  if (errorText != nullptr) *errorText = startupText;
  return true;
}

void wsaCleanup() { socketsStarted.store(false); }

TCPAddress* newTCPAddress(const char* host, int port) {
  auto* a = new (std::nothrow) TCPAddressImpl();
  if (a != nullptr) a->resolve(host, port, -1);
  return a;
}

TCPAddress* newTCPAddressWithin(const char* host, int port, int32_t timeoutMs) {
  auto* a = new (std::nothrow) TCPAddressImpl();
  // A negative limit would mean an unlimited lookup in resolve, so it becomes 0 here.
  if (a != nullptr) a->resolve(host, port, timeoutMs < 0 ? 0 : timeoutMs);
  return a;
}

TCPAddress* newBroadcastAddress(int port) {
  auto* a = new (std::nothrow) TCPAddressImpl();
  if (a != nullptr) a->setBroadcast(port);
  return a;
}

TCPAddress* newTCPAddressFromSockaddr(const sockaddr_in& address) {
  auto* a = new (std::nothrow) TCPAddressImpl();
  if (a != nullptr) a->setFrom(address);
  return a;
}

// Counts as valid although no address was set; its dotted text stays empty because fillDotted has
// not run.
TCPAddress* newEmptyTCPAddress() { return new (std::nothrow) TCPAddressImpl(); }
