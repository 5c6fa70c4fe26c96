// The process-wide list of open forms and the modeless message loop that
// serves them until the last one is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Form;
class Formintl;
class QEventLoop;

class FormApp {
 public:
  FormApp();
  // Appends a form once; a form already listed is not added again. The list
  // has no fixed limit.
  void Add(Formintl* form);
  // Removes the first entry equal to the form; later entries move down.
  void Remove(Formintl* form);
  // Closes every listed form whose parent is the given one (children first).
  void CloseChildren(Formintl* parent);
  int Count() const { return static_cast<int>(windows_.size()); }
  Formintl* At(int i) const;
  bool Contains(const Formintl* form) const;

  // Loop support.
  void RunLoop(const uint8_t* running);
  // Ends every running loop whose flag dropped or when the list is empty.
  void CheckLoops();
  // A flag that is about to go away: loops on it end.
  void ForgetFlag(const uint8_t* running);
  int LoopDepth() const { return static_cast<int>(loops_.size()); }
  // Self-owned forms are deleted once control is back in the loop.
  void DeleteLater(Form* form);
  void PurgeDeleted();

 private:
  struct Loop {
    QEventLoop* loop;
    const uint8_t* running;
  };
  std::vector<Formintl*> windows_;
  std::vector<Loop> loops_;
  std::vector<Form*> dead_;
  bool purgeQueued_ = false;
};

extern FormApp theFormApp;

// Runs the loop over the list until the running flag is 0 or the list is empty.
void runMessageLoop(FormApp& app, const uint8_t* running);

// Supplied by each program: opens the first forms; false ends the program.
bool AppInit(const char* cmdLine);

// The program start: the command line to the init hook, then the loop while
// it returned true. Returns 0 in every case.
int WinMain(int argc, char** argv);
int runWinMain(int argc, char** argv, bool (*init)(const char* cmdLine));
// The command line text of the arguments after the program name (arguments
// with spaces are quoted).
std::string commandLineOf(int argc, char** argv);
