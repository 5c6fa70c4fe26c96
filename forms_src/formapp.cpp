/*
 * Keeps the list of open forms, runs the message loops and deletes forms late. A loop runs until
 * its caller's flag is 0 or no form is open, but it does not watch either: CheckLoops has to be
 * called after such a change. Keys pass through a hook that walks the same list of forms. Forms
 * given to DeleteLater are collected and destroyed in a batch from the event queue, or at the end
 * of runWinMain.
 */
#include "forms_src/formapp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

#include "forms_src/form.h"
#include "forms_src/form_kinds.h"
#include "forms_src/formintl.h"
#include "platform/ui/uiwindow.h"

namespace {

// The loop's walk over the open forms for each key: accelerators first, then
// the dialog keys of the form the key was pressed in.
bool formKeyHook(platform::ui::UiWindow* target, const platform::ui::UiKeyPress& key) {
  using platform::ui::DialogKey;
  // Return and Escape count as dialog keys only without Control and Alt; Shift is not looked at.
  bool dialogKey = (key.virtualKey == platform::ui::kVkReturn || key.virtualKey == platform::ui::kVkEscape) &&
                   !key.control && !key.alt;
  for (int i = 0; i < theFormApp.Count(); ++i) {
    Formintl* f = theFormApp.At(i);
    if (f->TranslateAccelerator(key)) return true;
    if (dialogKey && f->Window() == target) {
      return f->HandleDialogKey(key.virtualKey == platform::ui::kVkReturn ? DialogKey::Enter : DialogKey::Escape);
    }
  }
  return false;
}

// A flag that stays 0, for loops whose own flag has gone away.
const uint8_t kStopped = 0;

}  // namespace

FormApp theFormApp;

FormApp::FormApp() {
  platform::ui::setDialogKeyHook(&formKeyHook);
  platform::ui::setControlMaker(&makeControlWidget);
}

void FormApp::Add(Formintl* form) {
  if (form == nullptr || Contains(form)) return;
  windows_.push_back(form);
}

void FormApp::Remove(Formintl* form) {
  auto it = std::find(windows_.begin(), windows_.end(), form);
  if (it != windows_.end()) windows_.erase(it);
}

void FormApp::CloseChildren(Formintl* parent) {
  // A closed form leaves the list, so the walk stays at the same index.
  size_t i = 0;
  while (i < windows_.size()) {
    Formintl* f = windows_[i];
    if (f->Parent() == parent) {
      f->Owner()->Close();
      if (i < windows_.size() && windows_[i] == f) ++i;  // a form that stayed listed
    } else {
      ++i;
    }
  }
}

Formintl* FormApp::At(int i) const { return i >= 0 && i < Count() ? windows_[static_cast<size_t>(i)] : nullptr; }

bool FormApp::Contains(const Formintl* form) const {
  return std::find(windows_.begin(), windows_.end(), form) != windows_.end();
}

void FormApp::RunLoop(const uint8_t* running) {
  // Without an open form nothing could end the loop, so it is not started.
  if (running == nullptr || *running == 0 || windows_.empty()) return;
  QEventLoop loop;
  loops_.push_back({&loop, running});
  loop.exec();
  auto it = std::find_if(loops_.begin(), loops_.end(), [&](const Loop& l) { return l.loop == &loop; });
  if (it != loops_.end()) loops_.erase(it);
}

void FormApp::CheckLoops() {
  for (Loop& l : loops_) {
    if (*l.running == 0 || windows_.empty()) l.loop->exit(0);
  }
}

// For a flag whose memory is about to go: its loops are pointed at kStopped, so a later CheckLoops
// does not read the old address.
void FormApp::ForgetFlag(const uint8_t* running) {
  for (Loop& l : loops_) {
    if (l.running == running) {
      l.running = &kStopped;
      l.loop->exit(0);
    }
  }
}

void FormApp::DeleteLater(Form* form) {
  // A form asked for twice is listed once, or it would be deleted twice.
  if (std::find(dead_.begin(), dead_.end(), form) != dead_.end()) return;
  dead_.push_back(form);
  // One queued call serves all forms added before it runs. Without an application object they wait
  // for a direct PurgeDeleted.
  if (purgeQueued_ || QCoreApplication::instance() == nullptr) return;
  purgeQueued_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [this]() { PurgeDeleted(); }, Qt::QueuedConnection);
}

void FormApp::PurgeDeleted() {
  purgeQueued_ = false;
  while (!dead_.empty()) {
    // A form's destructor may call DeleteLater again. Swapping the list out keeps this walk valid,
    // and the outer loop picks up the newcomers.
    std::vector<Form*> batch;
    batch.swap(dead_);
    for (Form* f : batch) delete f;
  }
}

void runMessageLoop(FormApp& app, const uint8_t* running) { app.RunLoop(running); }

// Leaves out the program name and quotes arguments that are empty or hold a space: the arguments a
// b and c become "a b" c.
std::string commandLineOf(int argc, char** argv) {
  std::string cmd;
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (!cmd.empty()) cmd += ' ';
    std::string a = argv[i];
    if (a.find(' ') != std::string::npos || a.empty()) {
      cmd += '"' + a + '"';
    } else {
      cmd += a;
    }
  }
  return cmd;
}

int runWinMain(int argc, char** argv, bool (*init)(const char* cmdLine)) {
  platform::ui::ensureApplication(argc, argv);
  std::string cmd = commandLineOf(argc, argv);
  // If init fails the loop is skipped, but the clean-up below still runs.
  if (init != nullptr && init(cmd.c_str())) {
    uint8_t running = 1;
    runMessageLoop(theFormApp, &running);
  }
  theFormApp.PurgeDeleted();
  platform::ui::flushDeferredDeletes();
  return 0;
}
