#include "runtime/transports/srvgwsalts.h"

#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "qvtoolslib/clock.h"
#include "qvtoolslib/msgmgr.h"
#include "runtime/srvgwproto.h"

namespace {

constexpr uint32_t kSalts = 65536;
// The rate's note comes at most this often.
constexpr int64_t kNoteEveryMs = 10000;
// A waiting connection looks at its stop flag and the clock this often.
constexpr int64_t kWaitSliceMs = 50;

// Uniform in 0..bound-1 from the system's random source (rejection keeps
// it unbiased).
uint32_t randomBelow(uint32_t bound) {
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    uint8_t b[4] = {};
    uint32_t v = 0;
    if (RAND_bytes(b, sizeof b) == 1) {
      v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    } else {
      v = std::random_device{}();
    }
    if (v < limit) return v % bound;
  }
}

// All 65,536 salts in an order drawn at random, issued round and round in
// that order: a salt comes back only after every other one still in the
// set, and one that served a login is skipped until every salt has served
// one, so a recorded login cannot be replayed (nor can the next salt be
// guessed). The login that uses up the set draws a new order for the whole
// set, so salts never run out.
class SaltCycle {
 public:
  void Reset() {
    std::lock_guard<std::mutex> g(mutex_);
    drawn_ = false;
    spent_.reset();
  }
  std::string Next() {
    std::lock_guard<std::mutex> g(mutex_);
    if (!drawn_) draw();
    uint16_t salt = 0;
    // Some salt is always unspent: the last one to be spent renews the set.
    do {
      salt = order_[next_];
      next_ = (next_ + 1) % kSalts;
    } while (spent_.test(salt));
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(salt));
    return text;
  }
  bool Spend(const std::string& salt, std::string& note) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(salt.c_str(), &end, 16);
    if (salt.size() != 4 || end != salt.c_str() + 4 || v >= kSalts) return false;
    {
      std::lock_guard<std::mutex> g(mutex_);
      spent_.set(v);
      if (!spent_.all()) return false;
      spent_.reset();
      draw();
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "Every one of the %u salts has served a login: the whole set is free again, in a new order",
                  static_cast<unsigned>(kSalts));
    note = text;
    serverGatewayLog().Log(kLogW1, "Server Gateway: %s", text);
    return true;
  }

 private:
  // The caller holds the lock, or none is needed yet.
  void draw() {
    for (uint32_t i = 0; i < kSalts; ++i) order_[i] = static_cast<uint16_t>(i);
    for (uint32_t i = kSalts - 1; i > 0; --i) std::swap(order_[i], order_[randomBelow(i + 1)]);
    next_ = 0;
    drawn_ = true;
  }

  std::mutex mutex_;
  uint16_t order_[kSalts] = {};
  // One flag a salt: it served a login in this set.
  std::bitset<kSalts> spent_;
  uint32_t next_ = 0;
  bool drawn_ = false;
};

// The rate: a bucket of kServerGatewaySaltBurst salts that fills at
// kServerGatewaySaltsPerSecond on the program's clock, counted in
// thousandths of a salt. Connections that find it empty wait in line.
class SaltTurns {
 public:
  void Reset() {
    std::lock_guard<std::mutex> g(mutex_);
    last_ = -1;
    lastNote_ = -1;
    waited_ = 0;
  }
  bool Await(int32_t had, int32_t rank, int64_t deadlineMs, const std::atomic<bool>* stop, std::string& note) {
    std::unique_lock<std::mutex> g(mutex_);
    const Place me{had, rank, ++asked_};
    line_.insert(me);
    bool counted = false;
    for (;;) {
      const int64_t now = theClock().MonotonicMs();
      refill(now);
      if (*line_.begin() == me && milli_ >= 1000) {
        milli_ -= 1000;
        return leave(me, true);
      }
      if (!counted) {
        counted = true;
        ++waited_;
        noteIfDue(now, note);
      }
      if ((stop != nullptr && stop->load()) || now >= deadlineMs) return leave(me, false);
      const int64_t untilToken = (1000 - milli_ + kServerGatewaySaltsPerSecond - 1) / kServerGatewaySaltsPerSecond;
      const int64_t slice = std::clamp<int64_t>(std::min(untilToken, deadlineMs - now), 1, kWaitSliceMs);
      cv_.wait_for(g, std::chrono::milliseconds(slice));
    }
  }

  int32_t Waiting() {
    std::lock_guard<std::mutex> g(mutex_);
    return static_cast<int32_t>(line_.size());
  }

 private:
  // Salts had, rank, order of asking: the smallest goes first.
  using Place = std::tuple<int32_t, int32_t, uint64_t>;

  // A clock that went back (another one installed) starts a full bucket.
  void refill(int64_t now) {
    constexpr int64_t full = 1000LL * kServerGatewaySaltBurst;
    if (last_ < 0 || now < last_) {
      milli_ = full;
    } else {
      milli_ = std::min(full, milli_ + (now - last_) * kServerGatewaySaltsPerSecond);
    }
    last_ = now;
  }
  bool leave(const Place& me, bool granted) {
    line_.erase(me);
    cv_.notify_all();
    return granted;
  }
  void noteIfDue(int64_t now, std::string& note) {
    if (lastNote_ >= 0 && now >= lastNote_ && now - lastNote_ < kNoteEveryMs) return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "Salt rate limit (%d a second) reached: %d request(s) held back since the last note",
                  kServerGatewaySaltsPerSecond, waited_);
    note = text;
    serverGatewayLog().Log(kLogW1, "%s", text);
    lastNote_ = now;
    waited_ = 0;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  // Those waiting: fewer salts had first, then the lower rank, then the
  // order of asking.
  std::set<Place> line_;
  uint64_t asked_ = 0;
  int64_t milli_ = 0;
  int64_t last_ = -1;
  int64_t lastNote_ = -1;
  int32_t waited_ = 0;
};

// Both live as long as the process, as the connections that use them may.
SaltCycle& saltCycle() {
  static SaltCycle* cycle = new SaltCycle;
  return *cycle;
}

SaltTurns& saltTurns() {
  static SaltTurns* turns = new SaltTurns;
  return *turns;
}

}  // namespace

std::string nextServerGatewaySalt() { return saltCycle().Next(); }

bool spendServerGatewaySalt(const std::string& salt, std::string& note) { return saltCycle().Spend(salt, note); }

MsgBase& serverGatewayLog() {
  static MsgBase* log = new MsgBase("ServerGateway", -1);
  return *log;
}

bool awaitServerGatewaySaltTurn(int32_t had, int64_t deadlineMs, const std::atomic<bool>* stop,
                                std::string& note, int32_t rank) {
  return saltTurns().Await(had, rank, deadlineMs, stop, note);
}

int32_t serverGatewaySaltRequestsWaiting() { return saltTurns().Waiting(); }

void resetServerGatewaySalts() {
  saltCycle().Reset();
  saltTurns().Reset();
}
