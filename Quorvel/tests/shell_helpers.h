// Small helpers of the workbench shell's tests: tree paths, cords and comms
// of the project in theProject, the OEM texts, and a watcher that answers
// the small questions and error dialogs as they come and records them.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common_dlgs/commondlgs_ids.h"
#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "forms_src/treeloc.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "model/qvdef.h"
#include "testing/forms/dialogwatch.h"
#include "testing/forms/formdriver.h"

inline TreeLoc loc(std::initializer_list<int> ix) {
  TreeLoc l;
  for (int i : ix) l.Push(i);
  return l;
}

inline CommDef* commNamed(const char* controller, const char* comm) {
  ControllerDef* c = theProject->controllerOfCord(DefCord::forController(controller));
  return c != nullptr ? c->getCommAt(c->findComm(comm)) : nullptr;
}

inline std::string sourceFile(const std::string& rel) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped OEM text, and the same with every menu turned on (what an OEM
// puts into a copy's appended resource section).
enum class Oem { kShipped, kAllOn };

inline void applyOem(Oem oem) {
  resetOemConfig();
  applyOemText(sourceFile(oem == Oem::kShipped ? "Quorvel/qvstudio_oem.txt" : "Quorvel/oem_all_menus_on.txt").c_str());
}

// The names of a node's comms and of a comm's devices, in order.
inline std::vector<std::string> commNames(ControllerDef* node) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < node->commCount(); ++i) out.push_back(node->getCommAt(i)->getName());
  return out;
}

inline std::vector<std::string> deviceNames(CommDef* comm) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < comm->deviceCount(); ++i) out.push_back(comm->getDeviceAt(i)->getName());
  return out;
}

// A whole file as bytes, and a file made of bytes.
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

