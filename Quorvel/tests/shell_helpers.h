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
#include "testing/forms/formdriver.h"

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
  applyOemText(sourceFile(oem == Oem::kShipped ? "Quorvel/qvstudio_oem.txt" : "Quorvel/tests/oem_all_on.txt").c_str());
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

// Answers every question and error dialog that shows while it lives: the
// next scripted button for its template, else Cancel (the close box for an
// error dialog, Skip for the reboot question). Each dialog met is recorded
// with its caption and text. With messageBoxes, the system's message boxes
// are accepted and recorded too (template 0).
class DialogWatch {
 public:
  struct Seen {
    int tpl;
    std::string caption;
    std::string text;
  };

  explicit DialogWatch(bool messageBoxes = false) : messageBoxes_(messageBoxes) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { tick(); });
    timer_.start();
  }

  // Buttons to press, in order, for the template's next dialogs.
  void answer(int tpl, int button) { script_.push_back({tpl, button}); }
  const std::vector<Seen>& seen() const { return seen_; }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const Seen& s : seen_) out.push_back(s.caption);
    return out;
  }
  void clear() { seen_.clear(); }
  int count(int tpl) const {
    int n = 0;
    for (const Seen& s : seen_) n += s.tpl == tpl ? 1 : 0;
    return n;
  }

 private:
  struct Step {
    int tpl;
    int button;
  };

  void tick() {
    if (auto* box = messageBoxes_ ? qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) : nullptr) {
      seen_.push_back({0, box->windowTitle().toStdString(), box->text().toStdString()});
      box->accept();
      return;
    }
    std::set<Formintl*> open;
    for (int i = 0; i < theFormApp.Count(); ++i) open.insert(theFormApp.At(i));
    for (auto it = handled_.begin(); it != handled_.end();) it = open.count(*it) ? std::next(it) : handled_.erase(it);
    for (Formintl* f : open) {
      const int tpl = f->TemplateId();
      const bool known =
          tpl == IDD_YES_NO_CANCEL || tpl == IDD_OK_CANCEL || tpl == IDD_ERROR_DIALOG || tpl == IDD_OK_REBOOT;
      if (!known || handled_.count(f)) continue;
      handled_.insert(f);
      Form* form = f->Owner();
      const int textId = tpl == IDD_ERROR_DIALOG ? IDC_DLG_ERROR_TEXT : IDC_DLG_MESSAGE;
      seen_.push_back({tpl, captionOf(form), textOf(form, textId)});
      int button = tpl == IDD_ERROR_DIALOG ? 2 : tpl == IDD_OK_REBOOT ? IDC_DLG_SKIP : IDC_DLG_CANCEL;
      for (auto s = script_.begin(); s != script_.end(); ++s) {
        if (s->tpl != tpl) continue;
        button = s->button;
        script_.erase(s);
        break;
      }
      press(form, button);
      return;  // one a tick: the press ends a modal loop
    }
  }

  bool messageBoxes_;
  QTimer timer_;
  std::deque<Step> script_;
  std::vector<Seen> seen_;
  std::set<Formintl*> handled_;
};
