/*
 * Splits a path into drive or server root, folder, name and extension, and puts chosen parts
 * together again. The constructor sends a path that starts with two separators to splitUnc; others
 * are made absolute if asked and go to splitLocal, which splitUnc also uses for what follows the
 * share. Compose then joins the parts that its flags name, and getModulePathPart and
 * makeDirectoryPath build on these two steps.
 */
#include "qvtoolslib/pathparts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/datadir.h"
#include "qvtoolslib/textutil.h"
#include "qvtoolslib/tokens.h"

namespace {

// Copies n characters of src (cut to the buffer) and terminates.
void copyText(char* dst, size_t size, const char* src, size_t n) {
  size_t room = size > 0 ? size - 1 : 0;
  copyString(dst, std::string(src, n < room ? n : room).c_str(), static_cast<int>(size));
}

// Drops "." and resolves ".." in an absolute '/'-separated path.
std::string normalised(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    // A ".." with nothing left to remove is dropped, so the path cannot climb above the root:
    // "/a/../../b/" gives "/b/".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  bool endsInFolder = !path.empty() && path.back() == '/';
  if (out.empty() || endsInFolder) out += "/";
  return out;
}

// The absolute form of `path`; paths with a drive or a leading separator are
// kept, relative ones are taken from the current folder.
std::string fullPath(const char* path) {
  std::string p(path);
  if ((p.size() >= 2 && p[1] == ':') || (!p.empty() && p[0] == '\\')) return p;
  if (!p.empty() && p[0] == '/') return normalised(p);
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) == nullptr) return p;
  return normalised(std::string(cwd) + "/" + p);
}

// Copies the text up to the next separator without blanks; returns the
// position of that separator (or the end).
const char* readUncField(const char* p, char* out, size_t size) {
  std::string field;
  while (*p != '\0' && !isPathSeparator(*p)) {
    if (*p != ' ') field += *p;
    ++p;
  }
  copyText(out, size, field.c_str(), field.size());
  return p;
}

}  // namespace

PathParts::PathParts(const char* path, bool makeFull) {
  if (path == nullptr) path = "";
  if (isPathSeparator(path[0]) && isPathSeparator(path[1])) {
    splitUnc(path);
    return;
  }
  char copy[kMaxPathText];
  std::string full = makeFull ? fullPath(path) : std::string(path);
  if (full.size() >= sizeof(copy)) full = path;  // too long to make absolute
  copyText(copy, sizeof(copy), full.c_str(), full.size());
  splitLocal(copy, true);
}

void PathParts::splitLocal(const char* path, bool withDrive) {
  const char* p = path;
  if (withDrive && p[0] != '\0' && p[1] == ':') {
    copyText(drive, sizeof(drive), p, 2);
    p += 2;
  }
  const char* lastSep = nullptr;
  for (const char* q = p; *q != '\0'; ++q)
    if (isPathSeparator(*q)) lastSep = q;
  const char* file = p;
  if (lastSep != nullptr) {
    copyText(folder, sizeof(folder), p, static_cast<size_t>(lastSep - p + 1));
    file = lastSep + 1;
  }
  // The dot is looked for in the file part alone, so one in a folder name makes no extension. The
  // last one counts, and the extension keeps it: "a.tar.gz" gives "a.tar" and ".gz".
  const char* dot = std::strrchr(file, '.');
  if (dot == nullptr) dot = file + std::strlen(file);
  copyText(name, sizeof(name), file, static_cast<size_t>(dot - file));
  copyText(ext, sizeof(ext), dot, std::strlen(dot));
}

void PathParts::splitUnc(const char* path) {
  const char* p = readUncField(path + 2, uncServer, sizeof(uncServer));
  if (char* colon = std::strchr(uncServer, ':')) {
    uncPort = std::atoi(colon + 1);
    *colon = '\0';
  }
  if (*p != '\0') p = readUncField(p + 1, uncShare, sizeof(uncShare));
  if (*p != '\0') splitLocal(p, false);
  std::string root = std::string("\\\\") + uncServer + "\\" + uncShare;
  copyText(uncRoot, sizeof(uncRoot), root.c_str(), root.size());
  unc = true;
}

const char* PathParts::Compose(int flags, char* buf, int size) {
  if (buf == nullptr) {
    // Without a buffer the text lands in the object's own result, which the next such call
    // overwrites.
    buf = result;
    size = sizeof(result);
  }
  if (size <= 0) return buf;
  buf[0] = '\0';
  size_t n = static_cast<size_t>(size);
  // This flag overrides the others: the last folder's name is returned alone, so "/a/b/" gives
  // "b".
  if (flags & kPathInnerFolder) {
    std::string f(folder);
    while (!f.empty() && isPathSeparator(f.back())) f.pop_back();
    size_t start = f.find_last_of("\\/");
    std::string inner = start == std::string::npos ? f : f.substr(start + 1);
    copyText(buf, n, inner.c_str(), inner.size());
    return buf;
  }
  if (flags & kPathDrive) appendString(buf, unc ? uncRoot : drive, size);
  if (flags & kPathFolder) appendString(buf, folder, size);
  if (flags & kPathName) appendString(buf, name, size);
  if (flags & kPathExt) appendString(buf, ext, size);
  return buf;
}

const char* getModulePathPart(int flags) {
  // The buffer belongs to the thread, and the returned text holds until the same thread calls
  // again.
  thread_local char buffer[kMaxPathText];
  std::string modulePath = platform::dataFolder() + platform::programName();
  PathParts parts(modulePath.c_str(), false);
  return parts.Compose(flags, buffer, sizeof(buffer));
}

bool makeDirectoryPath(const char* path) {
  PathParts parts(path, false);
  std::string current = parts.Compose(kPathDrive);
  // A folder part without a leading separator is relative: its first folder
  // is made in the current folder, not at the root.
  bool needSep = !current.empty() || isPathSeparator(parts.folder[0]);
  // Only the folder part is made: for "a/b/c" that is "a" and "a/b". A path must end in a
  // separator for its last name to become a folder too.
  sTokens names(parts.folder, "\\/", false);
  for (int32_t i = 0; i < names.Count(); ++i) {
    current += needSep ? std::string("/") + names.Item(i) : std::string(names.Item(i));
    needSep = true;
    struct stat st {};
    if (stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // Another thread or process may make the folder between the stat and the mkdir, so EEXIST is
    // no failure if a folder is there now; a file of that name still is one.
    if (mkdir(current.c_str(), 0777) != 0 && !(errno == EEXIST && stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
      return false;
  }
  return true;
}

bool fileExists(const char* path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0;
}

FILE* fopenFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return std::fopen(path, mode);
}

bool FileHolder::Close() {
  if (file_ == nullptr) return true;
  bool ok = std::fclose(file_) == 0;
  // Cleared even when fclose fails, because the stream may not be used after that call; a second
  // Close then returns true.
  file_ = nullptr;
  return ok;
}
