#include "tools_src/hostlookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "qvtoolslib/clock.h"
#include "qvtoolslib/tcpaddress.h"

namespace {

class SystemHostLookup : public HostLookup {
 public:
  bool Lookup(const char* host, in_addr& address) override {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const bool ok = getaddrinfo(host, nullptr, &hints, &found) == 0 && found != nullptr;
    if (ok) address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    if (found != nullptr) freeaddrinfo(found);
    return ok;
  }
};

std::atomic<HostLookup*> installedLookup{nullptr};

// Never destroyed: a lookup left to run on its own may outlive the
// program's static objects.
HostLookup& lookupInForce() {
  static HostLookup* const system = new SystemHostLookup;
  HostLookup* installed = installedLookup.load();
  return installed != nullptr ? *installed : *system;
}

// One lookup under way, shared by its thread and every caller that waits
// for it.
struct HostLookupRun {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool found = false;
  bool outlasted = false;  // a caller gave up on it
  in_addr address{};
};

// An answer that came after a caller had given up, kept for the next ones.
struct KeptAnswer {
  in_addr address{};
  int64_t atMs = 0;  // on the program's clock
};

// The lookups under way and the answers kept, by name. Never destroyed, as
// above.
struct HostLookupRuns {
  std::mutex m;
  std::map<std::string, std::shared_ptr<HostLookupRun>> byName;
  std::map<std::string, KeptAnswer> kept;
  // Moves on with each lookup installed: an answer of the one before is
  // not kept.
  uint64_t generation = 0;
};

HostLookupRuns& lookupRuns() {
  static HostLookupRuns* const runs = new HostLookupRuns;
  return *runs;
}

// Ends the run; a late answer (found after a caller gave up) is kept, so
// that a name service slower than a connect costs the first connect only.
void runHostLookup(HostLookup* lookup, const std::string& host, const std::shared_ptr<HostLookupRun>& run,
                   uint64_t generation) {
  in_addr address{};
  const bool found = lookup->Lookup(host.c_str(), address);
  {
    HostLookupRuns& runs = lookupRuns();
    std::lock_guard<std::mutex> g(runs.m);
    const auto it = runs.byName.find(host);
    if (it != runs.byName.end() && it->second == run) runs.byName.erase(it);
    std::lock_guard<std::mutex> r(run->m);
    run->done = true;
    run->found = found;
    run->address = address;
    if (found && run->outlasted && generation == runs.generation) {
      runs.kept[host] = KeptAnswer{address, theClock().MonotonicMs()};
    }
  }
  run->cv.notify_all();
}

// A kept answer of the name still within its lifetime; one past it is
// dropped. Under runs.m.
bool keptAnswer(HostLookupRuns& runs, const std::string& name, in_addr& address) {
  const auto it = runs.kept.find(name);
  if (it == runs.kept.end()) return false;
  const int64_t age = theClock().MonotonicMs() - it->second.atMs;
  if (age < 0 || age >= kKeptHostAnswerMs) {
    runs.kept.erase(it);
    return false;
  }
  address = it->second.address;
  return true;
}

// The lookup of the name under way, or a new one on a thread of its own;
// null when no thread could start.
std::shared_ptr<HostLookupRun> hostLookupRun(HostLookupRuns& runs, const std::string& name) {
  const auto it = runs.byName.find(name);
  if (it != runs.byName.end()) return it->second;
  auto run = std::make_shared<HostLookupRun>();
  try {
    std::thread(runHostLookup, &lookupInForce(), name, run, runs.generation).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  runs.byName.emplace(name, run);
  return run;
}

}  // namespace

void setHostLookup(HostLookup* lookup) {
  HostLookupRuns& runs = lookupRuns();
  std::lock_guard<std::mutex> g(runs.m);
  installedLookup.store(lookup);
  runs.kept.clear();
  ++runs.generation;
}

bool lookUpHost(const char* host, int32_t timeoutMs, in_addr& address, bool& timedOut) {
  timedOut = false;
  if (timeoutMs < 0) return lookupInForce().Lookup(host, address);
  std::shared_ptr<HostLookupRun> run;
  {
    HostLookupRuns& runs = lookupRuns();
    std::lock_guard<std::mutex> g(runs.m);
    if (keptAnswer(runs, host, address)) return true;
    run = hostLookupRun(runs, host);
  }
  if (!run) return false;
  std::unique_lock<std::mutex> g(run->m);
  if (!run->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return run->done; })) {
    run->outlasted = true;
    timedOut = true;
    return false;
  }
  if (run->found) address = run->address;
  return run->found;
}
