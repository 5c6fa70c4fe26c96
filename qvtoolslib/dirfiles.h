// Listing the files of a folder as a name list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvtoolslib/namelist.h"
#include "qvtoolslib/pathparts.h"

// The files (not folders, not hidden ones) of a folder that match a pattern.
class DirFilesImpl : public NameList {
 public:
  DirFilesImpl(const char* pattern, int flags);
  int32_t Count() const override { return static_cast<int32_t>(names_.size()); }
  // The i-th name prefixed with the pattern's parts chosen by the flags
  // (without name and extension); valid until the next Get. Null when i is
  // out of range.
  const char* Get(int32_t i) const override;

 private:
  PathParts pattern_;
  int flags_;
  std::vector<std::string> names_;
  mutable char result_[kMaxPathText] = {};
};

// Lists the files matching `pattern` ("folder/" or "folder/*.txt"; the
// pattern is not made absolute; '*' and '?' match ignoring case). Names are
// in name order; a missing folder gives an empty list. Flags 0: bare names;
// flags 3: full paths.
DirFilesImpl* newDirFiles(const char* pattern, int flags);
