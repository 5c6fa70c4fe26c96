// The resource compiler: a program's .rc script in, a C++ source with the
// table of its resources out (see qvrc).
//
// The script language is the ordinary one, in this subset:
// - #include (headers give only their directives; <windows.h> and the like
//   are skipped, their names are built in), #define of object-like macros,
//   #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma (ignored);
// - id DIALOGEX x, y, cx, cy [, help] with STYLE, EXSTYLE, CAPTION, CLASS,
//   MENU, FONT and the controls CONTROL, PUSHBUTTON, DEFPUSHBUTTON, LTEXT,
//   RTEXT, CTEXT, EDITTEXT, COMBOBOX, LISTBOX, GROUPBOX, CHECKBOX,
//   AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, ICON, SCROLLBAR;
//   "NOT x" in a style clears bits;
// - id MENU with POPUP, MENUITEM, MENUITEM SEPARATOR and GRAYED, INACTIVE,
//   CHECKED; id MENUEX with numeric ids, types and states;
// - id ACCELERATORS with "a", "^A", numbers or VK_ names, ASCII/VIRTKEY,
//   SHIFT, CONTROL, ALT, NOINVERT;
// - STRINGTABLE (one resource per string), id RCDATA { strings, 16-bit
//   numbers, 32-bit numbers with L } or id RCDATA "file", id BITMAP "file",
//   id ICON "file" (the file's bytes as they are).
// Resource ids are numbers 0 to 65535 (or names #defined as numbers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrc {

struct CompiledResource {
  int type = 0;
  int id = 0;
  std::vector<uint8_t> bytes;  // the resource's bytes, unless it is a file
  std::string file;            // absolute path of a file resource (RCDATA, BITMAP, ICON)
  uint32_t fileSize = 0;
  std::string origin;  // "script:line" of its statement
};

struct RcScript {
  std::vector<CompiledResource> resources;
  std::vector<std::string> dependencies;  // every file read
};

// Compiles a script file; includes and files resolve against the script's
// folder, then the include folders. False with "file:line: message".
bool compileRcFile(const std::string& path, const std::vector<std::string>& includeDirs, RcScript& out,
                   std::string& error);
// The same for a script in memory, its relative names resolved from `dir`.
bool compileRcText(const std::string& text, const std::string& dir, const std::vector<std::string>& includeDirs,
                   RcScript& out, std::string& error);

// The generated C++ source: the resource bytes, the table and its
// registration with the platform at program start. `symbol` names the
// embedded file symbols and must be unique within a program.
std::string generateResourceSource(const RcScript& script, const std::string& scriptPath, const std::string& symbol);
// A make-style dependency file for the build: output depends on every file read.
std::string generateDepfile(const std::string& output, const RcScript& script);

}  // namespace qvrc
