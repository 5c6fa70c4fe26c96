/*
 * Builds an event on an eventfd counter, where nonzero means set and makes the descriptor readable
 * for poll. Waiters poll first and then call Consume, which clears an automatic event but leaves a
 * manual one set until Reset. Several Set calls before a read add up in one counter, so they
 * release one waiter of an automatic event.
 */
#include "qvtoolslib/sockevent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline, int ms) {
  if (ms < 0) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

SockEvent::SockEvent(bool manualReset) : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), manual_(manualReset) {}

SockEvent::~SockEvent() {
  if (fd_ >= 0) close(fd_);
}

void SockEvent::Set() {
  const uint64_t one = 1;
  ssize_t r;
  do {
    r = write(fd_, &one, sizeof one);
  } while (r < 0 && errno == EINTR);
}

void SockEvent::Reset() {
  uint64_t v;
  ssize_t r;
  do {
    r = read(fd_, &v, sizeof v);
  } while (r < 0 && errno == EINTR);
}

bool SockEvent::IsSet() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool SockEvent::Consume() {
  if (manual_) return IsSet();
  uint64_t v;
  ssize_t r;
  do {
    r = read(fd_, &v, sizeof v);
  } while (r < 0 && errno == EINTR);
  // The descriptor does not block, so when another thread has taken the signal the read fails and
  // this returns false.
  return r == sizeof v;
}

bool SockEvent::Wait(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, remainingMs(deadline, ms));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // Another waiter won the signal: poll again for the time that is left.
    if (Consume()) return true;
  }
}

int waitEitherEvent(SockEvent& a, SockEvent& b, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  for (;;) {
    pollfd p[2] = {{a.Fd(), POLLIN, 0}, {b.Fd(), POLLIN, 0}};
    const int r = poll(p, 2, remainingMs(deadline, ms));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    // When both are set, a wins and b stays set for a later call.
    if ((p[0].revents & POLLIN) && a.Consume()) return 0;
    if ((p[1].revents & POLLIN) && b.Consume()) return 1;
  }
}
