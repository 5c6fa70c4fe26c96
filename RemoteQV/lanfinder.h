// LAN discovery: a finder broadcasts its probe and takes the address of the
// first machine that answers it properly. The Linkar finder probes port
// 20034, the NC-server finder port 8150; findNetworkControllerOnLan asks
// the Linkar finder first. A finder only reports the address; nothing
// connects by itself. The broadcast address is the setting
// `SOFTWARE\Brackwen\Quorvel\LanDiscovery` value `BroadcastAddress`
// (default 255.255.255.255); the same key's `LinkarPort` and `NcServerPort`
// move the two ports (tests point them at ports free on loopback). Each
// search reads them afresh.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "qvtoolslib/countedptr.h"
#include "qvtoolslib/locks.h"
#include "qvtoolslib/udp.h"

inline constexpr int32_t kLinkarPort = 20034;
inline constexpr int32_t kLinkarProbeSize = 153;
inline constexpr int kFinderWaitMs = 1000;
inline constexpr const char kDefaultBroadcastAddress[] = "255.255.255.255";
inline constexpr const char kLanDiscoveryKey[] = "LanDiscovery";

inline constexpr const char kNoLinkarFound[] = "No Linkar Found on LocalNetwork";
inline constexpr const char kNoDIRarediFound[] = "No DIRaredi Found on LocalNetwork";
inline constexpr const char kUnexpectedUdpState[] = "Unexpected UDP response state";

// The body both finders share. Two searches with the same finder must not
// overlap; the callbacks come on the socket's receive thread.
class LanFinder : public UdpRcvr {
 public:
  virtual ~LanFinder();
  LanFinder(const LanFinder&) = delete;
  LanFinder& operator=(const LanFinder&) = delete;

  // One search: the found address text (valid until the next search with
  // this finder), or null with the reason in errorText (size bytes).
  const char* Find(char* errorText, int32_t size);

  // The first proper answer or error after a search began is kept; the
  // rest are ignored until the next search.
  void Received(const uint8_t* data, int count, TCPAddress* sender) override;
  void ReceiveError(const char* text) override;

  // The port the last search probed (the default before any search).
  int32_t SearchedPort() const { return searched_.load(); }

 protected:
  // portSetting names the value of the LanDiscovery key that moves the port.
  LanFinder(int32_t port, const char* portSetting, const char* notFoundText);
  // Whether a datagram answers this finder's probe.
  virtual bool IsAnswer(const uint8_t* data, int count, TCPAddress* sender) = 0;
  // The probe's bytes, at most 256.
  virtual int32_t Probe(uint8_t* out) = 0;

 private:
  bool prepare(char* errorText, int32_t size);
  void take(const char* address, const char* error);

  const int32_t port_;
  const char* portSetting_;
  std::atomic<int32_t> searched_;
  const char* notFoundText_;
  CountedPtr<UdpSocket> socket_;
  CountedPtr<EventFlag> events_[2];  // 0 error, 1 found
  std::mutex mutex_;                 // guards the texts and the flag
  char errorText_[256] = {};
  char foundAddress_[256] = {};
  bool answered_ = false;
};

// Linkar network controllers: a 153-byte probe starting "BURNR"; an answer
// is any datagram sent from the port probed (20034).
class LinkarFinder : public LanFinder {
 public:
  LinkarFinder();

 protected:
  bool IsAnswer(const uint8_t* data, int count, TCPAddress* sender) override;
  int32_t Probe(uint8_t* out) override;
};

// NC servers: the 4-byte identification request (i32 1001); an answer is
// a 264-byte identification reply that starts with 1001.
class DIRarediFinder : public LanFinder {
 public:
  DIRarediFinder();

 protected:
  bool IsAnswer(const uint8_t* data, int count, TCPAddress* sender) override;
  int32_t Probe(uint8_t* out) override;
};

// The finders of the program, made on first use and kept to its end.
LinkarFinder& theLinkarFinder();
DIRarediFinder& theDIRarediFinder();

// The Linkar finder, then, when it finds nothing, the NC-server finder; the
// error text is the last finder's.
const char* findNetworkControllerOnLan(char* errorText, int32_t size);
