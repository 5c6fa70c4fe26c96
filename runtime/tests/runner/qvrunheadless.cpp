// A development aid: opens a project without any window, runs its local
// controllers for a while and prints every block value it can read.
//   qvrunheadless PROJECT_FILE [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "model/project_mgr.h"
#include "runtime/factory/localrtfactory.h"

namespace {

void printValue(ProjectMgr& project, DefCord cord) {
  RuntimeRef rt = project.runtimeOfCord(cord);
  char path[256];
  project.cordText(path, sizeof path, cord, 1);
  if (!rt) {
    std::printf("%s: no runtime\n", path);
    return;
  }
  float value = 0;
  RTStatus s = rt->DevGetV(cord, value);
  if (s.IsOk())
    std::printf("%s = %g\n", path, static_cast<double>(value));
  else
    std::printf("%s: %d %s\n", path, s.code, s.text);
}

// Every node below the cord, blocks printed.
void walk(ProjectMgr& project, const DefCord& cord) {
  if (cord.level == 4) {
    printValue(project, cord);
    return;
  }
  for (DefCord child = project.firstChildCord(cord); !child.isEmpty() && child.level == cord.level + 1;
       child = project.nextSiblingCord(child)) {
    walk(project, child);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT_FILE [SECONDS]\n", argv[0]);
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;
  installControllerRuntimeFactory();
  installProject();
  const char* err = nullptr;
  if (!theProject->loadFile(argv[1], 0, &err)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], err != nullptr ? err : "cannot be read");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  DefCord root;
  root.clear();
  walk(*theProject, root);
  theProject.reset();
  return 0;
}
