#include "Hist/readout.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace {

using Key = std::pair<const ControllerRT*, ReadKind>;

struct ReadsOut {
  std::mutex lock;
  std::condition_variable ended;
  std::set<Key> out;
};

ReadsOut& readsOut() {
  static ReadsOut* reads = new ReadsOut;  // never freed: readers may end after main
  return *reads;
}

// How often a waiting reader asks whether it is still wanted.
constexpr auto kGiveUpCheck = std::chrono::milliseconds(50);

}  // namespace

std::unique_ptr<ReadOut> ReadOut::Take(const ControllerRT* runtime, ReadKind kind,
                                       const std::function<bool()>& giveUp) {
  ReadsOut& reads = readsOut();
  const Key key{runtime, kind};
  for (;;) {
    // Asked first, so that a reader whose owner has gone never takes the runtime.
    if (giveUp && giveUp()) return nullptr;
    std::unique_lock<std::mutex> hold(reads.lock);
    if (reads.out.count(key) == 0) {
      reads.out.insert(key);
      return std::unique_ptr<ReadOut>(new ReadOut(runtime, kind));
    }
    reads.ended.wait_for(hold, kGiveUpCheck, [&] { return reads.out.count(key) == 0; });
  }
}

ReadOut::~ReadOut() {
  ReadsOut& reads = readsOut();
  {
    std::lock_guard<std::mutex> hold(reads.lock);
    reads.out.erase(Key{runtime_, kind_});
  }
  reads.ended.notify_all();
}
