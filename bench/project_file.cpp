// Saving and loading a large project (20 controllers of 8 comms of 30
// devices of 40 blocks each), side by side with what the disk alone costs:
// - load ÷ a plain read of the same file (bound 4);
// - save ÷ a plain write + fsync + rename of the same bytes (bound 2);
// - peak resident memory of a fresh process that loads the file ÷ the file
//   size (bound 3).
// Each pair runs alternately in one loop; the counters are medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/fncblkdef.h"
#include "model/project_file.h"

// Creates one large project file in a temporary folder when a benchmark first asks for it, then
// times the model's load and save against bare system calls on the same bytes. Controllers that
// were built or loaded are handed to release before their ProjectData goes away. For the memory
// figure the program starts itself again: two environment variables carry the project path and a
// result path to the child, BM_LoadOnly there loads once and writes its peak, and
// BM_LoadPeakMemory reads it after the child has ended. Without those variables BM_LoadOnly does
// nothing.
extern char** environ;

namespace {

constexpr const char* kLoadOnlyVar = "QV_BENCH_LOAD_ONLY";
constexpr const char* kPeakOutVar = "QV_BENCH_PEAK_OUT";

// The parent that projectFromFile is given. It ignores change notices and finds no blocks. Declare
// it ahead of the ProjectData it serves, so that it is destroyed later.
struct Owner : ProjectParent {
  void changed(uint32_t) override {}
  DefCord& getCord(DefCord& out, ControllerDef* c, const uint8_t stamp[16]) override {
    out = DefCord::forControllerId(c->getName(), stamp);
    return out;
  }
  void changed() override {}
  FncBlkDef* blockOfCord(DefCord) override { return nullptr; }
};

constexpr int32_t kBlockTypes[] = {BT_AV, BT_DV, BT_PID, BT_DLY, BT_CTR, BT_AND, BT_OR, BT_SEL};

CountedPtr<DeviceDef> makeDevice(int32_t address) {
  CountedPtr<DeviceDef> d(newDefaultDevice(14, ("Dev" + std::to_string(address)).c_str(), address, 0));
  for (int b = 0; b < 40; ++b) {
    // Eight types over 40 blocks give five of each: B1, B9, B17, B25 and B33 are BT_AV.
    int32_t type = kBlockTypes[b % 8];
    std::string name = "B" + std::to_string(b + 1);
    d->insertBlock(CountedPtr<FncBlkDef>(newBlockDef(type, name.c_str(), 0)));
  }
  return d;
}

void release(ProjectData& data) {
  // Listeners are cut off first, so that none is called while the references are being dropped.
  for (auto& c : data.controllers) c->setListener(nullptr);
  data.controllers.clear();
}

std::string folder() {
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's in place, so it
    // needs this writable string.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvbench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

// Written once: the project file the benchmarks read.
const std::string& projectPath() {
  // Runs at the first call, which the benchmarks that use the file make before their timed loops.
  // The counts below multiply to 4,800 devices and 192,000 inserted blocks.
  static std::string path = [] {
    std::string p = folder() + "/big.prj";
    ProjectData data;
    for (int c = 0; c < 20; ++c) {
      CountedPtr<ControllerDef> ctl(newControllerDef(CT_NETWORK, 0, ("Ctrl" + std::to_string(c)).c_str()));
      for (int m = 0; m < 8; ++m) {
        CountedPtr<CommDef> line(newCommDef(0, 0, ("comm" + std::to_string(m)).c_str()));
        for (int a = 1; a <= 30; ++a) line->addDevice(makeDevice(a), -1);
        ctl->addComm(line, -1);
      }
      data.controllers.push_back(ctl);
    }
    const char* error = nullptr;
    if (!projectToFile(p.c_str(), data, &error)) std::abort();
    release(data);
    return p;
  }();
  return path;
}

int64_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// What the disk alone costs: one read of the whole file into a new buffer.
void plainRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) std::abort();
  // new without an initializer leaves the buffer unwritten, so the floor is not charged for
  // clearing it, as it would be with a sized vector.
  auto* bytes = new uint8_t[static_cast<size_t>(st.st_size)];
  size_t done = 0;
  while (done < static_cast<size_t>(st.st_size)) {
    ssize_t n = ::read(fd, bytes + done, static_cast<size_t>(st.st_size) - done);
    // read may return less than asked, hence the loop. Zero here means the file ended before the
    // size fstat gave, and going on would never finish.
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(bytes);
  delete[] bytes;
}

// What the disk alone costs to replace a file: write, fsync, rename.
void plainWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary name sits beside the target, so the rename stays on one file system and swaps
  // the file in a single step.
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  // The order matters: the data is flushed before the name points to it. A failure in one step
  // keeps the later ones from running.
  if (fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) std::abort();
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> bytes(static_cast<size_t>(fileSize(path)));
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return bytes;
}

template <class F>
double millis(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  // Sorts its own copy. Seven samples give index 3, the fourth in order; an even count takes the
  // upper of the two middle values.
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_LoadBesidePlainRead(benchmark::State& state) {
  const std::string& path = projectPath();
  Owner owner;
  std::vector<double> plain, load;
  for (auto _ : state) {
    plain.push_back(millis([&] { plainRead(path); }));
    ProjectData data;
    const char* error = nullptr;
    load.push_back(millis([&] {
      if (!projectFromFile(path.c_str(), data, &owner, &error)) std::abort();
    }));
    // Taking the project down falls outside both timed lambdas, so load_ms holds the loading
    // alone.
    release(data);
  }
  state.counters["file_MB"] = static_cast<double>(fileSize(path)) / (1024.0 * 1024.0);
  state.counters["plain_read_ms"] = median(plain);
  state.counters["load_ms"] = median(load);
  state.counters["load_per_read(<=4)"] = median(load) / median(plain);
}
// The library's own time column mixes both halves and the teardown; the counters are the figures
// to read.
BENCHMARK(BM_LoadBesidePlainRead)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_SaveBesidePlainWrite(benchmark::State& state) {
  const std::string& path = projectPath();
  Owner owner;
  ProjectData data;
  const char* error = nullptr;
  if (!projectFromFile(path.c_str(), data, &owner, &error)) std::abort();
  // The plain write gets the very bytes of the project file. Both sides then write the same amount
  // if a save reproduces that file, which is checked after the loop.
  const std::vector<uint8_t> image = readAll(path);
  const std::string plainTarget = folder() + "/plain.prj";
  const std::string saveTarget = folder() + "/saved.prj";
  std::vector<double> plain, save;
  for (auto _ : state) {
    plain.push_back(millis([&] { plainWrite(plainTarget, image); }));
    save.push_back(millis([&] {
      if (!projectToFile(saveTarget.c_str(), data, &error)) std::abort();
    }));
  }
  if (readAll(saveTarget) != image) state.SkipWithError("the saved file differs from the loaded one");
  release(data);
  state.counters["plain_write_fsync_rename_ms"] = median(plain);
  state.counters["save_ms"] = median(save);
  state.counters["save_per_write(<=2)"] = median(save) / median(plain);
}
BENCHMARK(BM_SaveBesidePlainWrite)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_SaveToMemory(benchmark::State& state) {
  Owner owner;
  ProjectData data;
  const char* error = nullptr;
  if (!projectFromFile(projectPath().c_str(), data, &owner, &error)) std::abort();
  for (auto _ : state) {
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    // The array handed back belongs to the caller, who frees it with delete[] inside the timed
    // loop.
    projectToMemory(bytes, n, data);
    benchmark::DoNotOptimize(bytes);
    delete[] bytes;
  }
  release(data);
  state.SetBytesProcessed(state.iterations() * fileSize(projectPath()));
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond);

// The peak resident memory of this process since its start (VmHWM), in kB.
long peakKilobytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// In the fresh process started below: one load, then its peak memory goes
// to the file the parent named (the parent's own memory would show in the
// child's rusage, which counts the memory of the process it was forked from).
void BM_LoadOnly(benchmark::State& state) {
  const char* path = std::getenv(kLoadOnlyVar);
  const char* out = std::getenv(kPeakOutVar);
  Owner owner;
  for (auto _ : state) {
    // In an ordinary run neither variable is set, and the benchmark passes without loading.
    if (path == nullptr || out == nullptr) continue;
    ProjectData data;
    const char* error = nullptr;
    if (!projectFromFile(path, data, &owner, &error)) std::abort();
    release(data);
    FILE* f = std::fopen(out, "w");
    if (f == nullptr) std::abort();
    // The high-water mark does not fall when memory is freed, so reading it after release still
    // shows the peak of the load. It counts the whole process, not just the project.
    std::fprintf(f, "%ld\n", peakKilobytes());
    std::fclose(f);
  }
}
BENCHMARK(BM_LoadOnly)->Iterations(1);

// A fresh process of this program loads the file once; its peak resident
// memory, beside the file size.
void BM_LoadPeakMemory(benchmark::State& state) {
  const std::string& path = projectPath();
  const std::string peakFile = folder() + "/peak.txt";
  double peakMB = 0;
  for (auto _ : state) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(std::string(kLoadOnlyVar) + "=" + path);
    env.push_back(std::string(kPeakOutVar) + "=" + peakFile);
    // Pointers are taken once env is complete, because a later push_back could move the strings
    // and leave the pointers dangling. env must also outlive the spawn call.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    // Iterations(1) adds /iterations:1 to the registered name, which is why the pattern can end in
    // a slash.
    std::string filter = "--benchmark_filter=^BM_LoadOnly/";
    std::string out = "--benchmark_out=/dev/null";
    char* argv[] = {self.data(), filter.data(), out.data(), nullptr};
    int devnull = ::open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(devnull);
    int status = 0;
    // The peak file is complete only once the child has ended.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the loading process failed");
    long kb = 0;
    FILE* f = std::fopen(peakFile.c_str(), "r");
    if (f == nullptr || std::fscanf(f, "%ld", &kb) != 1) state.SkipWithError("no peak from the loading process");
    if (f != nullptr) std::fclose(f);
    peakMB = static_cast<double>(kb) / 1024.0;
  }
  const double fileMB = static_cast<double>(fileSize(path)) / (1024.0 * 1024.0);
  state.counters["file_MB"] = fileMB;
  state.counters["peak_RSS_MB"] = peakMB;
  state.counters["peak_per_file(<=3)"] = peakMB / fileMB;
}
BENCHMARK(BM_LoadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The temporary folder goes with the program.
const struct Cleanup {
  ~Cleanup() {
    // The child works with the paths handed to it; calling folder() there would create a second
    // folder.
    if (std::getenv(kLoadOnlyVar) != nullptr) return;
    for (const char* name : {"/big.prj", "/plain.prj", "/saved.prj", "/peak.txt"}) ::unlink((folder() + name).c_str());
    ::rmdir(folder().c_str());
  }
} g_cleanup;

}  // namespace
