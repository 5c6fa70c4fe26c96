// What the server gateway keeps of the places its connections come from:
// when each address and each /24 opened connections within the window,
// each address's failed logins, and the addresses that have logged in.
// The server compares a newcomer's origin with those of the connections
// that might give way to it; a crowd spread over many addresses of a few
// /24s shows in its /24s even when each address comes seldom.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

// An address ("127.0.0.5") and its /24 ("127.0.0"; an address without dots
// is a net of its own).
struct GatewayOrigin {
  std::string address;
  std::string net;
  static GatewayOrigin Of(const std::string& address);
};

// How busy an origin was: the connections its address and its /24 opened
// within the window.
struct GatewayStanding {
  int32_t address = 0;
  int32_t net = 0;
};

// Above 0 when a's origin was busier than b's, 0 when as busy, below 0 when
// quieter: by their /24s when those are two and differ, else by their
// addresses.
int compareGatewayStandings(const GatewayOrigin& a, const GatewayStanding& sa, const GatewayOrigin& b,
                            const GatewayStanding& sb);

class GatewayOrigins {
 public:
  // Addresses that have logged in kept at most; the one whose last login is
  // the oldest goes first.
  static constexpr size_t kKnownAddresses = 256;

  explicit GatewayOrigins(int32_t windowMs) : windowMs_(windowMs) {}

  GatewayStanding Standing(const GatewayOrigin& o, int64_t now);
  void Arrived(const GatewayOrigin& o, int64_t now);
  // A connection that arrived at arrivedMs has logged in: its arrival no
  // longer counts against its origin (a client with the password is not
  // what the rate holds back, and its own comings must not spend the rate
  // of the others behind its address), and its address is known from now on.
  void LoggedIn(const GatewayOrigin& o, int64_t arrivedMs, int64_t now);
  // Whether a connection from the address has logged in.
  bool Known(const std::string& address) const { return known_.count(address) != 0; }
  // The address's failed logins so far, this one counted.
  int32_t LoginFailed(const std::string& address) { return ++failedLogins_[address]; }
  // Once a window: the records of addresses and /24s that opened no
  // connection within it go (an address's failed logins with it), so that
  // they take no memory for ever. Known addresses stay.
  void ForgetQuiet(int64_t now);
  void Clear();

 private:
  using Arrivals = std::map<std::string, std::deque<int64_t>>;
  int32_t recent(Arrivals& arrivals, const std::string& key, int64_t now);
  static void dropArrival(Arrivals& arrivals, const std::string& key, int64_t arrivedMs);
  void forget(Arrivals& arrivals, int64_t now);

  const int32_t windowMs_;
  Arrivals addresses_;
  Arrivals nets_;
  std::map<std::string, int32_t> failedLogins_;
  std::map<std::string, int64_t> known_;  // address, when it last logged in
  int64_t swept_ = 0;
};
