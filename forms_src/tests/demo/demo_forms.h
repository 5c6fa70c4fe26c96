// The forms of the demonstration program: the main window of the workbench
// (dialog 128), a modeless settings dialog and a modal about box. A worker
// thread reports a simulated project load through the main form's user
// message.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "forms_src/form.h"

// What the demonstration did, for the tests that drive it.
struct DemoState {
  std::string commandLine;
  std::string title;
  std::string settingsName;
  std::string settingsBaud = "9600";
  bool settingsEnabled = false;
  bool settingsSaved = false;
  std::vector<int> progress;
  bool loaded = false;
  int aboutShown = 0;
  int mainTicks = 0;
  void reset() { *this = DemoState(); }
};
extern DemoState g_demo;

class DemoMainForm : public Form {
 public:
  explicit DemoMainForm(const std::string& commandLine);
  ~DemoMainForm() override;
  bool Action(int id) override;
  void usermsg(intptr_t kind, intptr_t arg) override;
  void timer() override;

 private:
  void setTitle(const std::string& title);
  std::thread loader_;
};

class DemoSettingsForm : public Form {
 public:
  explicit DemoSettingsForm(Form* parent);
  bool Action(int id) override;
  bool newvalue(int id, FormValue& value, int ix) override;
  bool newselect(int id, int ix, int select) override;

 private:
  std::string name_;
  std::string baud_ = "9600";
  bool enabled_ = false;
};

class DemoAboutForm : public Form {
 public:
  explicit DemoAboutForm(Form* parent);
  bool Action(int id) override;
};

// The demonstration's init hook.
bool demoAppInit(const char* commandLine);
// The open main form, or null.
DemoMainForm* demoMainForm();
