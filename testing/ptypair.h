// A pair of linked pseudo-terminals made by socat, for serial tests: bytes
// written to one end come out of the other. The links to them lie in a
// temporary folder.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "testing/tempfolder.h"

extern char** environ;

class PtyPair {
 public:
  PtyPair() {
    if (dir_.path().empty()) return;
    a_ = dir_.file("a");
    b_ = dir_.file("b");
    std::string left = "pty,raw,echo=0,link=" + a_;
    std::string right = "pty,raw,echo=0,link=" + b_;
    const char* argv[] = {"socat", "-b65536", left.c_str(), right.c_str(), nullptr};
    if (posix_spawnp(&pid_, "socat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    ready_ = pid_ > 0 && waitForLinks();
  }
  ~PtyPair() { Kill(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ready() const { return ready_; }
  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }
  // Ends socat: both pseudo-terminals lose their peer.
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  // socat makes the links once both terminals exist; poll for them.
  bool waitForLinks() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st;
    while (std::chrono::steady_clock::now() < until) {
      if (stat(a_.c_str(), &st) == 0 && stat(b_.c_str(), &st) == 0) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  pid_t pid_ = -1;
  bool ready_ = false;
  TempFolder dir_{"qvpty"};
  std::string a_, b_;
};
