/*
 * Works out the install folder from /proc/self/exe and the per-user folders from environment
 * variables, where an empty variable counts as unset. dataFolder() joins suiteDataFolder() and
 * programName(), unless QV_DATA_DIR replaces both, and creates the result on every call. The
 * program name is shared state under nameLock; a name set after a dataFolder() call affects only
 * later ones.
 */
#include "platform/datadir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex nameLock;
std::string givenName;

std::string executableName() {
  char buf[PATH_MAX];
  // readlink() writes no terminator, so one byte is held back for the NUL.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "quorvel";
  buf[n] = '\0';
  std::string path(buf);
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string executablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return buf;
}

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string nonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? std::string(v) : std::string();
}

}  // namespace

std::string executableFolder() {
  const std::string path = executablePath();
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string programName() {
  std::lock_guard<std::mutex> g(nameLock);
  // Looked up on first use and then kept; setting an empty name makes the next call look it up
  // again.
  if (givenName.empty()) givenName = executableName();
  return givenName;
}

void setProgramName(const std::string& name) {
  std::lock_guard<std::mutex> g(nameLock);
  givenName = name;
}

std::string suiteDataFolder() {
  std::string base = nonEmptyEnv("XDG_DATA_HOME");
  if (base.empty()) {
    std::string home = nonEmptyEnv("HOME");
    base = (home.empty() ? std::string("/tmp") : home) + "/.local/share";
  }
  return withSlash(base) + "quorvel/";
}

std::string dataFolder() {
  std::string folder = nonEmptyEnv("QV_DATA_DIR");
  folder = folder.empty() ? suiteDataFolder() + programName() + "/" : withSlash(folder);
  makeFolders(folder);
  return folder;
}

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Each round takes a longer prefix: "/a/b/" gives "/a", "/a/b" and "/a/b/". Searching from pos
    // + 1 steps over the slash just handled and, at the start, over the root's.
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    if (part.empty()) continue;
    struct stat st {};
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    // EEXIST is accepted because another process may have made the folder since the stat().
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace platform
