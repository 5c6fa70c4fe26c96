/*
 * Runs a small demonstration program with a main window, a settings form and an about box, and
 * records what happens in the shared g_demo. demoAppInit creates the main form, whose Action opens
 * the other forms or starts a load on a worker thread. The worker only posts messages; usermsg
 * turns them into progress and titles. The settings form edits its own copies and writes them to
 * g_demo on id 1.
 */
#include "forms_src/tests/demo/demo_forms.h"

#include "forms_src/formapp.h"
#include "forms_src/tests/demo/demo_ids.h"

DemoState g_demo;

namespace {

// Set by the main form's constructor and cleared by its destructor, so it is null while there is
// no main form.
DemoMainForm* g_main = nullptr;

enum DemoMessage { kDemoProgress = 0, kComplete = 2 };

const AnyItemDef kTree(IDC_TREE, kOptGrowHeight);
const AnyItemDef kTreeGroup(IDC_TREE_GROUP, kOptGrowHeight);
const AnyItemDef kPaneArea(IDC_PANE_AREA, kOptGrowHeight | kOptGrowWidth);
const AnyItemDef kSplitter(IDC_SPLITTER, kOptGrowHeight);
const ItemDef* const kDemoMainDefs[] = {&kTree, &kTreeGroup, &kPaneArea, &kSplitter, nullptr};

const char* const kBauds[] = {"9600", "19200", "38400", nullptr};
const ComboItemDef kBaudDef(IDC_DEMO_BAUD, kBauds, 0);
const FormItemDef kSettingsForm(IDD_DEMO_SETTINGS, IDI_DEMO, IDI_DEMO, 0);
const ItemDef* const kSettingsDefs[] = {&kBaudDef, &kSettingsForm, nullptr};

}  // namespace

DemoMainForm::DemoMainForm(const std::string& commandLine) : Form(IDD_DEMO_MAIN, kDemoMainDefs) {
  g_main = this;
  g_demo.commandLine = commandLine;
  setTitle("Demo V4 Device Configurator (" + commandLine + ")");
  Enable(kFormMenuId, false, 40004);  // nothing to save yet
  SetNum(0, IDI_DEMO);                // the window's small icon
}

DemoMainForm::~DemoMainForm() {
  // The worker uses this form, so it must end before the form does; destroying a std::thread that
  // is still joinable would also terminate the program.
  if (loader_.joinable()) loader_.join();
  if (g_main == this) g_main = nullptr;
}

void DemoMainForm::setTitle(const std::string& title) {
  g_demo.title = title;
  SetText(0, title.c_str());
}

bool DemoMainForm::Action(int id) {
  switch (id) {
    case CMD_NEW_PROJECT: {
      auto* settings = new DemoSettingsForm(this);
      // The form owns itself from here on, so the pointer is dropped. The about box below is modal
      // and lives on the stack instead.
      settings->SetSelfOwned();
      return true;
    }
    case CMD_OPEN_PROJECT:
      // The thread stays joinable until usermsg handles kComplete, even if its function has
      // already returned, so a repeated command does nothing until then.
      if (loader_.joinable()) return true;  // a load is running
      // The worker reaches the form only through posted user messages.
      loader_ = std::thread([this]() {
        // Posts 0, 25, 50, 75 and 100, five messages before the completion.
        for (int p = 0; p <= 100; p += 25) PostUserMsg(kDemoProgress, p);
        PostUserMsg(kComplete, 0);
      });
      return true;
    case CMD_ABOUT: {
      DemoAboutForm about(this);
      ++g_demo.aboutShown;
      about.DoModal();
      return true;
    }
    case CMD_EXIT:
    case 2:
      Close();
      return true;
    default:
      return true;
  }
}

void DemoMainForm::usermsg(intptr_t kind, intptr_t arg) {
  if (kind == kDemoProgress) {
    g_demo.progress.push_back(static_cast<int>(arg));
    setTitle("Loading " + std::to_string(arg) + "%");
  } else if (kind == kComplete) {
    // Completion is the worker's last post, so the wait is short; joining also lets the next load
    // start.
    if (loader_.joinable()) loader_.join();
    g_demo.loaded = true;
    setTitle("Loaded");
  }
}

void DemoMainForm::timer() {
  ++g_demo.mainTicks;
  // The smoke run of the program closes its main window after a few ticks.
  if (g_demo.commandLine == "--smoke" && g_demo.mainTicks == 3) Close();
}

DemoSettingsForm::DemoSettingsForm(Form* parent) : Form(IDD_DEMO_SETTINGS, kSettingsDefs, parent, true) {
  SetText(IDC_DEMO_NAME, g_demo.settingsName.c_str());
  SetText(IDC_DEMO_BAUD, g_demo.settingsBaud.c_str());
  SetNum(IDC_DEMO_ENABLED, g_demo.settingsEnabled ? 1 : 0);
  // These copies take the edits, so closing without id 1 leaves g_demo as it was.
  name_ = g_demo.settingsName;
  baud_ = g_demo.settingsBaud;
  enabled_ = g_demo.settingsEnabled;
}

bool DemoSettingsForm::Action(int id) {
  if (id == 1) {
    g_demo.settingsName = name_;
    g_demo.settingsBaud = baud_;
    g_demo.settingsEnabled = enabled_;
    g_demo.settingsSaved = true;
    Close();
    return true;
  }
  return Form::Action(id);
}

bool DemoSettingsForm::newvalue(int id, FormValue& value, int) {
  if (id == IDC_DEMO_NAME) {
    if (std::string(value.Text()).empty()) {
      SetText(IDC_DEMO_STATUS, "A name is required");
      // An empty name is refused and name_ keeps the last accepted text.
      return false;
    }
    name_ = value.Text();
    SetText(IDC_DEMO_STATUS, "");
  } else if (id == IDC_DEMO_BAUD) {
    baud_ = value.Text();
  }
  return true;
}

bool DemoSettingsForm::newselect(int id, int, int select) {
  if (id == IDC_DEMO_ENABLED) enabled_ = select != 0;
  return true;
}

DemoAboutForm::DemoAboutForm(Form* parent) : Form(IDD_DEMO_ABOUT, nullptr, parent, true) {}

bool DemoAboutForm::Action(int id) {
  if (id == 1 || id == 2) Close();
  return true;
}

bool demoAppInit(const char* commandLine) {
  // A null command line becomes an empty text, because a std::string must not be built from null.
  auto* main = new DemoMainForm(commandLine ? commandLine : "");
  main->SetSelfOwned();
  return true;
}

DemoMainForm* demoMainForm() { return g_main; }
