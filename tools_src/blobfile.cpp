/*
 * Stores blobs as .bin files in the data folder and reads, measures and deletes them by name. Each
 * operation first puts the name through blobPath, which turns down separators and ".." so that the
 * name cannot lead to another folder. Failure comes back as -1 or false, with a fixed message for
 * callers that pass an error pointer.
 */
#include "qvtoolslib/blobfile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/atomicfile.h"
#include "qvtoolslib/pathparts.h"
#include "qvtoolslib/textutil.h"

namespace {

const char* const kReadError = "Cannot open file for reading";
const char* const kWriteError = "Cannot open file for writing";
const char* const kDeleteError = "Error deleting file";

void setError(const char** error, const char* text) {
  if (error != nullptr) *error = text;
}

// "%s%s.bin" of the data folder and the name in a 256-character buffer;
// false for a bad name or a path that would not fit.
bool blobPath(const char* name, char (&path)[256]) {
  if (!isValidBlobName(name)) return false;
  return formatToBuffer(path, sizeof(path), "%s%s.bin", getModulePathPart(kPathDrive | kPathFolder), name) > 0;
}

}  // namespace

bool isValidBlobName(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  if (std::strpbrk(name, "/\\") != nullptr) return false;
  return std::strstr(name, "..") == nullptr;
}

int32_t blobFileSize(const char* name) {
  char path[256];
  if (!blobPath(name, path)) return -1;
  FileHolder f(fopenFile(path, "rb"));
  struct stat st {};
  if (f.File() == nullptr || fstat(fileno(f.File()), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // A larger file is reported as INT32_MAX, since the plain cast could turn negative and look like
  // a failure.
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

int32_t readBlobFile(const char* name, void* buffer, int32_t capacity, const char** error) {
  char path[256];
  // A refused name leaves path unset, so it must not reach fopenFile; the null handle takes the
  // same error route as a failed open.
  FileHolder f(blobPath(name, path) ? fopenFile(path, "rb") : nullptr);
  struct stat st {};
  if (f.File() == nullptr || fstat(fileno(f.File()), &st) != 0 || !S_ISREG(st.st_mode) ||
      (buffer == nullptr && capacity > 0)) {
    setError(error, kReadError);
    return -1;
  }
  // Tested after the open, so a zero capacity still tells a missing file (-1) from one that is
  // there (0).
  if (capacity <= 0) return 0;
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(capacity), f.File()));
}

bool writeBlobFile(const char* name, const void* data, int32_t length, const char** error) {
  char path[256];
  // A negative length is refused before the cast to size_t would make it huge; null data with
  // length 0 passes as an empty blob.
  if (!blobPath(name, path) || length < 0 || (data == nullptr && length > 0)) {
    setError(error, kWriteError);
    return false;
  }
  if (!platform::replaceFile(path, data, static_cast<size_t>(length), nullptr, true)) {
    setError(error, kWriteError);
    return false;
  }
  return true;
}

bool deleteBlobFile(const char* name, const char** error) {
  char path[256];
  if (!blobPath(name, path) || std::remove(path) != 0) {
    setError(error, kDeleteError);
    return false;
  }
  return true;
}
