// Start-up of the suite's programs: from a program's start to its first
// window painted, for the Viewer on a page of 500 bound points and for the
// workbench, each as a ratio to a minimal Qt widgets program built the same
// way (bench/startup/yardstick.cpp). Each program runs with the probe of
// bench/startup/ preloaded, which ends it once that first paint is done.
// Run it on an X display (testing/harness/xdisplay.sh gives one): the
// programs start as they would for a person, threads of the display
// connection included. QV_STARTUP_VIEWER and QV_STARTUP_STUDIO name other
// builds of the two programs (another commit's tree) to time instead.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/project_mgr.h"
#include "rig_live_page.h"
#include "scratch_data.h"
#include "side_by_side.h"

extern char** environ;

namespace {

constexpr int kPoints = 500;
constexpr int kFirstWindowTimeoutMs = 60000;

std::string viewerProject;  // written by main

std::string programPath(const char* variable, const char* built) {
  const char* path = std::getenv(variable);
  return path != nullptr && path[0] != '\0' ? path : built;
}

// Starts the program with the probe, waits for its first window and reaps
// it; the seconds from the start to the first window, or a negative number
// when no window came.
double timeToFirstWindow(const std::vector<std::string>& command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const int child = fcntl(fds[1], F_DUPFD, 100);  // without close-on-exec
  std::vector<std::string> env{"LD_PRELOAD=" QV_STARTUP_PROBE, "QV_STARTUP_FD=" + std::to_string(child)};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    if (var.rfind("LD_PRELOAD=", 0) != 0 && var.rfind("QV_STARTUP_FD=", 0) != 0) env.push_back(var);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(child);
  close(fds[1]);
  double seconds = -1;
  if (spawned == 0) {
    pollfd p{fds[0], POLLIN, 0};
    char byte = 0;
    if (poll(&p, 1, kFirstWindowTimeoutMs) == 1 && read(fds[0], &byte, 1) == 1) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    kill(pid, SIGKILL);  // after the probe's own end: for a program that never showed a window
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return seconds;
}

void timeStartUp(benchmark::State& state, const std::vector<std::string>& command) {
  for (auto _ : state) {
    const double seconds = timeToFirstWindow(command);
    if (seconds < 0) {
      state.SkipWithError("no first window (is there an X display?)");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Yardstick(benchmark::State& state) { timeStartUp(state, {QV_STARTUP_YARDSTICK}); }
void BM_Viewer500Points(benchmark::State& state) {
  timeStartUp(state, {programPath("QV_STARTUP_VIEWER", QV_STARTUP_VIEWER_BUILT), viewerProject, "Bench"});
}
void BM_Workbench(benchmark::State& state) {
  timeStartUp(state, {programPath("QV_STARTUP_STUDIO", QV_STARTUP_STUDIO_BUILT)});
}
BENCHMARK(BM_Yardstick)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Viewer500Points)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Workbench)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A program's start-up time over the yardstick's (the rates' inverse ratio).
void printRatio(const SideBySideReporter& r, const char* name, const char* label, double bound) {
  const double program = r.Rate(std::string(name) + "/iterations:5/manual_time");
  const double yardstick = r.Rate("BM_Yardstick/iterations:5/manual_time");
  if (program <= 0 || yardstick <= 0) return;
  std::printf("%-40s ratio %.2f (bound %.2f, at most)\n", label, yardstick / program, bound);
}

}  // namespace

int main(int argc, char** argv) {
  // The programs keep their files in the scratch folder (the variables
  // pass to them).
  ScratchData scratch("qvbenchstart");
  installProject();
  addLivePage(kPoints);
  viewerProject = scratch.folder + "/startup.qvp";
  const char* error = nullptr;
  if (!theProject->saveAs(viewerProject.c_str(), &error)) {
    std::fprintf(stderr, "the page's project was not written: %s\n", error != nullptr ? error : "");
    return 1;
  }
  theProject.release();
  return runSideBySide(argc, argv, {}, [](const SideBySideReporter& r) {
    printRatio(r, "BM_Viewer500Points", "Viewer on 500 points / yardstick", 1.33);
    printRatio(r, "BM_Workbench", "workbench / yardstick", 2.00);
  });
}
