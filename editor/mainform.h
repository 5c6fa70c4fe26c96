// The workbench's main window as the program editor sees it: the four
// operations the canvas model, the clipboard commands and the program pane
// call. The main window implements it and installs itself in theMainForm at
// start-up; until then (printing, tests without one) the calls go nowhere.
#pragma once

#include <vector>

class ControllerRT;
class DeviceDef;
class Form;

class QVMainForm {
 public:
  virtual ~QVMainForm() = default;
  // Enables (true) or greys (false) Cut, Copy and Delete Blocks.
  virtual void enableBlockCommands(bool enable) = 0;
  // Enables Paste Blocks.
  virtual void enablePasteBlocks() = 0;
  // True when the device's program identity matches the project's; else it
  // offers the synchronisation and answers false.
  virtual bool syncDeviceProgram(ControllerRT* runtime, DeviceDef* device) = 0;
  // The project file's name without folder and extension, cut to size
  // (terminator included); returns buffer.
  virtual char* getProjectName(char* buffer, int size) = 0;

  // The device commands' services for the device tabs and the display
  // editor. Chooses in Apply Multi-Device the devices a named definition is
  // copied to; empty when cancelled (and from a window without the
  // dialog).
  virtual std::vector<DeviceDef*> chooseTargetDevices(const char* /*name*/,
                                                      const std::vector<DeviceDef*>& /*candidates*/,
                                                      Form* /*owner*/) {
    return {};
  }
};

// The main window, not owned; null while none is installed.
extern QVMainForm* theMainForm;
void setMainForm(QVMainForm* form);
