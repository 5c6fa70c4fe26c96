#include "watchdog.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

extern char** environ;

namespace qvtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kDefaultLimit{120};
// How long gdb may take to attach, load the symbols and print.
constexpr std::chrono::seconds kGdbLimit{90};
// The signal that makes the test thread print its own backtrace when gdb
// cannot; the suite uses it for nothing else.
constexpr int kBacktraceSignal = SIGUSR2;

std::atomic<bool> g_backtraceDone{false};

void say(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// Runs in the test thread: backtrace() was called once before, so it
// allocates nothing here.
void printOwnBacktrace(int) {
  void* frames[128];
  const int n = ::backtrace(frames, 128);
  ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
  g_backtraceDone = true;
}

// gdb prints every thread's stack onto stderr; false when it is missing,
// cannot attach or takes too long.
bool printStacksWithGdb() {
  // Under Yama's ptrace scope 1 only a process's declared tracer may attach.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string pid = std::to_string(::getpid());
  const char* argv[] = {"gdb", "-nx", "-batch", "-p", pid.c_str(), "-iex", "set debuginfod enabled off",
                        "-ex", "info threads", "-ex", "thread apply all bt", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t gdb = 0;
  const int failed = ::posix_spawnp(&gdb, "gdb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    say(std::string("[ WATCHDOG ] gdb could not be started: ") + std::strerror(failed) + "\n");
    return false;
  }
  const Clock::time_point until = Clock::now() + kGdbLimit;
  int status = 0;
  while (::waitpid(gdb, &status, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      ::kill(gdb, SIGKILL);
      ::waitpid(gdb, &status, 0);
      say("[ WATCHDOG ] gdb took too long and was stopped\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void printTestThreadBacktrace(pthread_t testThread) {
  say("[ WATCHDOG ] the test thread's own backtrace (addr2line -f -C -e PROGRAM OFFSET names a frame):\n");
  g_backtraceDone = false;
  if (::pthread_kill(testThread, kBacktraceSignal) != 0) return;
  const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
  while (!g_backtraceDone && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The deadline and the thread that waits for it. Made once and never freed:
// a child that a test forks and that ends through exit() must find nothing
// to join.
class Watch {
 public:
  Watch() {
    void* warm[4];
    ::backtrace(warm, 4);  // loads the unwinder now, outside a signal handler
    struct sigaction sa {};
    sa.sa_handler = printOwnBacktrace;
    sigemptyset(&sa.sa_mask);
    ::sigaction(kBacktraceSignal, &sa, nullptr);
    std::thread([this] { run(); }).detach();
  }

  void arm(const std::string& test, std::chrono::seconds limit) {
    std::lock_guard<std::mutex> hold(mutex_);
    test_ = test;
    limit_ = limit;
    testThread_ = ::pthread_self();
    deadline_ = Clock::now() + limit;
    armed_ = true;
    changed_.notify_all();
  }

  void disarm() {
    std::lock_guard<std::mutex> hold(mutex_);
    armed_ = false;
    changed_.notify_all();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      if (!armed_) {
        changed_.wait(hold);
      } else if (Clock::now() < deadline_) {
        changed_.wait_until(hold, deadline_);
      } else {
        fire();
      }
    }
  }

  [[noreturn]] void fire() {
    say("\n[ WATCHDOG ] " + test_ + " has run for more than " + std::to_string(limit_.count()) +
        " s (QV_TEST_TIMEOUT): the stacks of the program's threads follow, then it aborts\n");
    if (!printStacksWithGdb()) printTestThreadBacktrace(testThread_);
    say("[ WATCHDOG ] " + test_ + " hung: aborting\n");
    std::abort();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  std::string test_;
  std::chrono::seconds limit_{0};
  pthread_t testThread_{};
  Clock::time_point deadline_;
};

Watch& theWatch() {
  static Watch* watch = new Watch;
  return *watch;
}

}  // namespace

std::chrono::seconds testTimeLimit() {
  const char* text = std::getenv("QV_TEST_TIMEOUT");
  if (text == nullptr || *text == '\0') return kDefaultLimit;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds < 0) return kDefaultLimit;
  return std::chrono::seconds(seconds);
}

TestWatchdog::TestWatchdog(std::chrono::seconds limit) : limit_(limit) { theWatch(); }

TestWatchdog::~TestWatchdog() { theWatch().disarm(); }

void TestWatchdog::OnTestStart(const ::testing::TestInfo& test) {
  theWatch().arm(std::string(test.test_suite_name()) + "." + test.name(), limit_);
}

void TestWatchdog::OnTestEnd(const ::testing::TestInfo&) { theWatch().disarm(); }

}  // namespace qvtest
