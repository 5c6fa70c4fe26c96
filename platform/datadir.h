// The program's own data folder. Programs keep their settings files, blob
// files, caches and logs in a per-user folder rather than beside the
// executable: $QV_DATA_DIR when set, else
// $XDG_DATA_HOME/quorvel/<program>/ (XDG_DATA_HOME defaults to
// ~/.local/share).
#pragma once

#include <string>

namespace platform {

// The program's name: the one given to setProgramName, else the file name of
// the running executable.
std::string programName();
// Set once at start-up by programs whose executable name may vary.
void setProgramName(const std::string& name);

// The folder of the running executable with a trailing '/' (the install
// folder: read-only files that ship with the program, such as help files).
std::string executableFolder();

// The suite's per-user folder, "<XDG data home>/quorvel/", with a trailing '/'.
std::string suiteDataFolder();

// The program's data folder with a trailing '/'. The folder is created
// (mode 0700, parents as needed) when missing; creation failures surface
// later, when a file in it cannot be opened.
std::string dataFolder();

// Creates every missing folder of `path` (mode 0700); false when one of them
// neither exists nor can be made.
bool makeFolders(const std::string& path);

}  // namespace platform
