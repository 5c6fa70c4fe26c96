// qvrc: compiles a program's resource script into a C++ source that holds
// its resource table and registers it at program start.
//
//   qvrc SCRIPT.rc -o OUT.cpp [-I DIR]... [--name SYMBOL] [--depfile OUT.d]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rc/rccompiler.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: qvrc SCRIPT.rc -o OUT.cpp [-I DIR]... [--name SYMBOL] [--depfile OUT.d]\n");
  // Exit status 2 means a command line that could not be understood; main returns 1 when compiling
  // or writing fails, so a build can tell the two apart.
  return 2;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test flushes the buffer, so an error that shows up only then, such as a
  // full disk, still makes the result false.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, output, depfile, name = "res";
  std::vector<std::string> includes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that needs a value but comes last matches none of the value branches and, because
    // it starts with '-', not the script branch either, so it ends in usage().
    bool hasValue = i + 1 < argc;
    if (a == "-o" && hasValue) output = argv[++i];
    else if (a == "-I" && hasValue) includes.push_back(argv[++i]);
    else if (a.rfind("-I", 0) == 0 && a.size() > 2) includes.push_back(a.substr(2));
    else if (a == "--name" && hasValue) name = argv[++i];
    else if (a == "--depfile" && hasValue) depfile = argv[++i];
    else if (!a.empty() && a[0] != '-' && script.empty()) script = a;
    else return usage();
  }
  if (script.empty() || output.empty()) return usage();
  qvrc::RcScript compiled;
  std::string error;
  if (!qvrc::compileRcFile(script, includes, compiled, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!writeFile(output, qvrc::generateResourceSource(compiled, script, name))) {
    std::fprintf(stderr, "qvrc: cannot write %s\n", output.c_str());
    return 1;
  }
  // The depfile comes second: if writing it fails, the exit status is 1 although the C++ source is
  // already in place.
  if (!depfile.empty() && !writeFile(depfile, qvrc::generateDepfile(output, compiled))) {
    std::fprintf(stderr, "qvrc: cannot write %s\n", depfile.c_str());
    return 1;
  }
  return 0;
}
