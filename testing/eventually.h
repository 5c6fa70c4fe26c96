// Waiting, without Qt, for what other threads settle: a thread count that
// drops once a connection's thread has wound down, memory a server gives
// back, a file a writer thread closes. Such a figure is polled within a
// bound, never read once; a loaded machine only makes the wait longer.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls ok() every 2 ms until it holds or ms pass; whether it held. On a
// false the test reads the figure once more for its message.
inline bool eventually(const std::function<bool()>& ok, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ok()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
