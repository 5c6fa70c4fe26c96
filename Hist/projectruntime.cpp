/*
 * Asks the open project; without one the reference is empty.
 */
#include "Hist/projectruntime.h"

RuntimeRef projectRuntimeOf(const DefCord& cord) {
  ProjectMgr* project = theProject.get();
  return project != nullptr ? project->runtimeOfCord(cord) : RuntimeRef();
}
