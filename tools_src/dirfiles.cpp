/*
 * Lists the files that match a path pattern. The constructor reads the folder once and keeps the
 * sorted names, so later changes on disk do not show; Get then joins a name to the parts of the
 * path that the flags ask for.
 */
#include "qvtoolslib/dirfiles.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "qvtoolslib/textutil.h"

DirFilesImpl::DirFilesImpl(const char* pattern, int flags) : pattern_(pattern, false), flags_(flags) {
  std::string folder = pattern_.Compose(kPathDrive | kPathFolder, nullptr);
  std::string mask = isBlankText(pattern_.name) ? std::string("*") : pattern_.Compose(kPathName | kPathExt);
  if (mask == "*.*") mask = "*";  // every file, with or without an extension
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (name[0] == '.') continue;  // hidden files, "." and ".."
    if (fnmatch(mask.c_str(), name, FNM_CASEFOLD) != 0) continue;
    struct stat st {};
    std::string full = folder + name;
    // stat follows links, so a link to a folder is left out, and so is a link whose target is
    // gone.
    if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    names_.emplace_back(name);
  }
  closedir(dir);
  // readdir gives no useful order. This one compares bytes, so capitals come before small letters.
  std::sort(names_.begin(), names_.end());
}

// The result lies in a buffer of this object that the next call overwrites, so a caller that needs
// two paths must copy the first.
const char* DirFilesImpl::Get(int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  PathParts parts = pattern_;
  parts.Compose(flags_ & ~(kPathName | kPathExt), result_, sizeof(result_));
  size_t have = std::strlen(result_);
  const std::string& name = names_[static_cast<size_t>(i)];
  // A name too long for the rest of the buffer is cut, with one byte kept for the ending zero.
  size_t n = std::min(name.size(), sizeof(result_) - 1 - have);
  std::memcpy(result_ + have, name.data(), n);
  result_[have + n] = '\0';
  return result_;
}

DirFilesImpl* newDirFiles(const char* pattern, int flags) { return new (std::nothrow) DirFilesImpl(pattern, flags); }
