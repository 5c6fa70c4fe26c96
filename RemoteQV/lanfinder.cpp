/*
 * Finds a controller on the local network by sending one UDP probe and waiting for one outcome.
 * Find reads the settings, clears the last search's state through prepare, sends the probe of the
 * derived finder and then blocks on two events. Meanwhile the socket calls Received or
 * ReceiveError, and take stores the text under the mutex and sets the matching event. The derived
 * finders supply only the probe bytes and the test that tells an answer from other traffic.
 */
#include "RemoteQV/lanfinder.h"

#include <cstring>

#include "RemoteQV/cloudsettings.h"
#include "qvtoolslib/tcpaddress.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/toolsettings.h"
#include "qvtoolslib/udpid.h"

namespace {

// These values index events_ and are also the results Find expects from WaitAny, so the order of
// its list must match them.
enum : int { kEventError = 0, kEventFound = 1 };

}  // namespace

LanFinder::LanFinder(int32_t port, const char* portSetting, const char* notFoundText)
    : port_(port), portSetting_(portSetting), searched_(port), notFoundText_(notFoundText) {
  for (auto& e : events_) e.reset(newEventFlag(false, true));
}

// Delivery stops (and a callback in progress ends) before the texts go.
LanFinder::~LanFinder() {
  const char* ignored = nullptr;
  if (socket_) socket_->Listen(nullptr, &ignored);
}

bool LanFinder::prepare(char* errorText, int32_t size) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    clearString(foundAddress_);
    clearString(errorText_);
    answered_ = false;
  }
  for (auto& e : events_) e->Reset();
  if (!socket_) socket_.reset(newUdpSocket(0));
  // Preset because a socket that could not be created leaves nobody else to give a reason.
  const char* reason = "out of memory";
  if (!socket_ || !socket_->Init(this, &reason)) {
    copyString(errorText, reason, size);
    return false;
  }
  return true;
}

const char* LanFinder::Find(char* errorText, int32_t size) {
  char host[64];
  readToolSetting(kLanDiscoveryKey, "BroadcastAddress", kDefaultBroadcastAddress, host, sizeof host);
  char portText[32];
  readToolSetting(kLanDiscoveryKey, portSetting_, "", portText, sizeof portText);
  int32_t port = port_;
  if (portText[0] != '\0' && !parsePort(portText, port)) {
    trace(__FILE__, __LINE__, "error LanDiscovery %s \"%s\" is not a port", portSetting_, portText);
  }
  // Stored before the probe goes out, since LinkarFinder compares each sender's port with it: with
  // the setting at 5000, only datagrams from port 5000 count.
  searched_.store(port);
  CountedPtr<TCPAddress> target(newTCPAddress(host, port));
  const char* reason = "out of memory";
  if (!target || !target->IsValid(&reason)) {
    copyString(errorText, reason, size);
    return nullptr;
  }
  if (!prepare(errorText, size)) return nullptr;
  uint8_t probe[256] = {};
  const int32_t n = Probe(probe);
  if (!socket_->SendTo(probe, n, target.get(), &reason)) {
    copyString(errorText, reason, size);
    return nullptr;
  }
  const int which = EventFlag::WaitAny({events_[kEventError], events_[kEventFound]}, false, kFinderWaitMs);
  std::lock_guard<std::mutex> g(mutex_);
  switch (which) {
    // Neither event came within kFinderWaitMs.
    case -1: copyString(errorText, notFoundText_, size); return nullptr;
    case kEventError: copyString(errorText, errorText_, size); return nullptr;
    case kEventFound: return foundAddress_;
    default: copyString(errorText, kUnexpectedUdpState, size); return nullptr;
  }
}

void LanFinder::take(const char* address, const char* error) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (answered_) return;
    answered_ = true;
    if (address != nullptr) copyString(foundAddress_, address, sizeof foundAddress_);
    if (error != nullptr) copyString(errorText_, error, sizeof errorText_);
  }
  // Set after the mutex is released, so the woken Find can lock it at once to read the text.
  events_[address != nullptr ? kEventFound : kEventError]->Set();
}

void LanFinder::Received(const uint8_t* data, int count, TCPAddress* sender) {
  // A datagram that is no answer is dropped without touching the events, so Find goes on waiting.
  if (data == nullptr || sender == nullptr || !IsAnswer(data, count, sender)) return;
  take(sender->AddressText(), nullptr);
}

void LanFinder::ReceiveError(const char* text) { take(nullptr, text != nullptr ? text : ""); }

LinkarFinder::LinkarFinder() : LanFinder(kLinkarPort, "LinkarPort", kNoLinkarFound) {}

// The content of a Linkar's answer is not known; where it comes from is.
bool LinkarFinder::IsAnswer(const uint8_t*, int, TCPAddress* sender) { return sender->Port() == SearchedPort(); }

int32_t LinkarFinder::Probe(uint8_t* out) {
  std::memset(out, 0, kLinkarProbeSize);
  std::memcpy(out, "BURNR", 5);
  return kLinkarProbeSize;
}

DIRarediFinder::DIRarediFinder() : LanFinder(diRarediUdpPort(), "NcServerPort", kNoDIRarediFound) {}

bool DIRarediFinder::IsAnswer(const uint8_t* data, int count, TCPAddress*) {
  // The size is tested first, so the number is read only from a reply of full length.
  return count == kUdpIdReplySize && static_cast<int32_t>(fromWire32(data)) == kUdpIdMagic;
}

int32_t DIRarediFinder::Probe(uint8_t* out) {
  putU32LE(static_cast<uint32_t>(kUdpIdMagic), out);
  return 4;
}

LinkarFinder& theLinkarFinder() {
  static LinkarFinder finder;
  return finder;
}

DIRarediFinder& theDIRarediFinder() {
  static DIRarediFinder finder;
  return finder;
}

const char* findNetworkControllerOnLan(char* errorText, int32_t size) {
  // Any failure here, not just silence, leads to the second search; with no answers the two waits
  // add up to about 2000 ms.
  const char* address = theLinkarFinder().Find(errorText, size);
  if (address != nullptr) return address;
  return theDIRarediFinder().Find(errorText, size);
}
