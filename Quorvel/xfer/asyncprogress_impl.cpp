/*
 * Passes a transfer's reports on to whichever target is set, and hands out pooled forwarders for
 * that purpose. A lease marks a member taken and resets its flags before aiming it; a return
 * clears the target before giving up the lease, so it cannot wipe the target of the next holder.
 * Where both locks are held, the pool's is taken before the member's; the opposite order could
 * deadlock.
 */
#include "Quorvel/xfer/asyncprogress_impl.h"

#include <memory>
#include <vector>

AsyncProgressMonitorImpl theProgressMonitor;

// The mutex is not recursive, so a target must not call setMonitor on this forwarder from inside a
// report.
void AsyncProgressMonitorImpl::progress(int32_t done, int32_t total) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (target_ != nullptr) target_->progress(done, total);
}

void AsyncProgressMonitorImpl::error(const char* text, int32_t page, int32_t pages) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (target_ != nullptr) target_->error(text, page, pages);
  ended();
}

void AsyncProgressMonitorImpl::complete() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (target_ != nullptr) target_->complete();
  ended();
}

void AsyncProgressMonitorImpl::setMonitor(AsyncProgressMonitor* target) {
  std::lock_guard<std::mutex> hold(mutex_);
  target_ = target;
}

void JobMonitor::jobStarted() {
  std::lock_guard<std::mutex> hold(mutex_);
  running_ = true;
}

// Without this call a refused job would keep its forwarder out of the pool, since ended() runs
// only from error and complete.
void JobMonitor::jobRefused() {
  std::lock_guard<std::mutex> hold(mutex_);
  running_ = false;
}

bool JobMonitor::jobRunning() {
  std::lock_guard<std::mutex> hold(mutex_);
  return running_;
}

void JobMonitor::cancel() {
  std::lock_guard<std::mutex> hold(mutex_);
  cancelled_ = true;
}

bool JobMonitor::cancelled() {
  std::lock_guard<std::mutex> hold(mutex_);
  return cancelled_;
}

namespace {

std::mutex& poolMutex() {
  static std::mutex m;
  return m;
}

// Members are never deleted: a runtime may hold any of them.
std::vector<std::unique_ptr<JobMonitor>>& pool() {
  static std::vector<std::unique_ptr<JobMonitor>> p;
  return p;
}

}  // namespace

JobMonitor* leaseJobMonitor(AsyncProgressMonitor* target) {
  std::lock_guard<std::mutex> hold(poolMutex());
  JobMonitor* free = nullptr;
  for (const std::unique_ptr<JobMonitor>& m : pool()) {
    std::lock_guard<std::mutex> member(m->mutex_);
    if (!m->leased_ && !m->running_) {
      free = m.get();
      break;
    }
  }
  if (free == nullptr) {
    // Growing the vector moves the owning pointers, not the monitors, so pointers handed out
    // earlier stay valid.
    pool().push_back(std::make_unique<JobMonitor>());
    free = pool().back().get();
  }
  {
    std::lock_guard<std::mutex> member(free->mutex_);
    free->leased_ = true;
    free->running_ = false;
    free->cancelled_ = false;
  }
  // setMonitor takes the member's lock itself, so it must wait until the block above has released
  // it.
  free->setMonitor(target);
  return free;
}

void returnJobMonitor(JobMonitor* monitor) {
  if (monitor == nullptr) return;
  monitor->setMonitor(nullptr);
  std::lock_guard<std::mutex> hold(poolMutex());
  std::lock_guard<std::mutex> member(monitor->mutex_);
  monitor->leased_ = false;
}

int jobMonitorPoolSize() {
  std::lock_guard<std::mutex> hold(poolMutex());
  return static_cast<int>(pool().size());
}
