// Files, folders and paths: splitting a path into drive, folder, name and
// extension and composing chosen parts again (drive-letter and UNC forms
// included, since stored projects carry such paths), the program's own
// folder, folder creation and small wrappers over the C library's files.
//
// Both '\' and '/' separate folders. The program's own folder is its
// per-user data folder (platform/datadir.h), never the install folder.
#pragma once

#include <cstdint>
#include <cstdio>

// Part flags for PathParts::Compose and the helpers that take them.
enum PathPartFlags : int {
  kPathDrive = 1,        // the drive, or the UNC root of a UNC path
  kPathFolder = 2,       // the folder, with its leading and trailing separators
  kPathName = 4,         // the file name without extension
  kPathExt = 8,          // the extension with its point
  kPathInnerFolder = 16  // instead of the above: the innermost folder's name
};

constexpr int kMaxPathText = 260;

// One split path, as fixed-size texts.
class PathParts {
 public:
  // Splits `path` (null is the empty path). A path that begins with two
  // separators is a UNC path "\\server[:port]\share\rest". Otherwise, with
  // `makeFull`, a relative path is first made absolute from the current folder.
  explicit PathParts(const char* path, bool makeFull = false);

  // The chosen parts in the order drive (or UNC root), folder, name,
  // extension, written into `buf` (of `size` characters) or, when `buf` is
  // null, into the record's result buffer. With kPathInnerFolder the result is
  // the innermost folder's name instead (empty when there is no folder).
  const char* Compose(int flags, char* buf = nullptr, int size = kMaxPathText);

  bool unc = false;
  char result[kMaxPathText] = {};
  char drive[3] = {};
  char folder[256] = {};
  char name[256] = {};
  char ext[256] = {};
  char uncServer[256] = {};
  char uncShare[256] = {};
  char uncRoot[256] = {};
  int32_t uncPort = 0;

 private:
  void splitLocal(const char* path, bool withDrive);
  void splitUnc(const char* path);
};

// The chosen parts of the running program's own path, in a per-thread
// buffer of 260 characters overwritten by the next call. The program's path
// is taken to be "<data folder>/<program name>", so getModulePathPart(3) is
// the data folder with a trailing '/' and getModulePathPart(4) the program's
// name.
const char* getModulePathPart(int flags);

// Creates every missing folder of the folder part of `path` (its name and
// extension are ignored). False at the first folder that neither exists nor
// can be created.
bool makeDirectoryPath(const char* path);

// True when `path` names an existing file or folder.
bool fileExists(const char* path);

// The C library's fopen, or null.
FILE* fopenFile(const char* path, const char* mode);

// Owns one FILE* (or none) and closes it when destroyed.
class FileHolder {
 public:
  explicit FileHolder(FILE* f = nullptr) : file_(f) {}
  ~FileHolder() { Close(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  FILE* File() const { return file_; }
  // Closes the file now; false when closing reported an error.
  bool Close();

 private:
  FILE* file_;
};

// True for '\' and '/'.
inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }
