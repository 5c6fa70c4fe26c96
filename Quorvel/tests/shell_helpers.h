// Small helpers of the workbench shell's tests: tree paths, cords and comms
// of the project in theProject.
#pragma once

#include <initializer_list>

#include "forms_src/treeloc.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/project_mgr.h"

inline TreeLoc loc(std::initializer_list<int> ix) {
  TreeLoc l;
  for (int i : ix) l.Push(i);
  return l;
}

inline DefCord cordOf(QVDef* def) {
  DefCord c;
  def->getCord(c);
  return c;
}

inline CommDef* commNamed(const char* controller, const char* comm) {
  ControllerDef* c = theProject->controllerOfCord(DefCord::forController(controller));
  return c != nullptr ? c->getCommAt(c->findComm(comm)) : nullptr;
}
