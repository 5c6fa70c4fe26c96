// The workbench's main window as panes, editors, tabs and the transfer forms
// see it: the definition synchronisation, the non-volatile services, the
// block commands, tree updates, the project name, page selection and the
// save question. The main window implements it and installs itself in
// theMainForm at start-up; until then (printing, tests without one, the
// field utilities) the calls go nowhere: every operation has a neutral
// answer here, so a stand-in overrides only what it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/controllerrt.h"
#include "model/defcord.h"

class DeviceDef;
class Form;

class QVMainForm {
 public:
  virtual ~QVMainForm() = default;
  // True only when status was one of the out-of-sync codes (101013 to
  // 101016) and the re-synchronisation succeeded: the caller repeats its
  // runtime call (through callWithSync, which bounds the repeats).
  virtual bool checkSync(DefCord /*cord*/, ControllerRT* /*runtime*/, RTStatus /*status*/) { return false; }
  // Brings the runtime up to date with the definition at cord; kind 0
  // controller, 1 comm, 2 device definition, 3 device program.
  virtual bool syncDefinition(ControllerRT* /*runtime*/, DefCord /*cord*/, int32_t /*kind*/) { return false; }
  // True when the device's program identity matches the project's; else it
  // offers the synchronisation and answers its result.
  virtual bool syncDeviceProgram(ControllerRT* runtime, DeviceDef* device) = 0;
  // The device's non-volatile values: read into its "NVInfo" item, written
  // back from it, cleared in the device. False with the runtime's status.
  virtual bool readNonVolatiles(ControllerRT* /*runtime*/, DeviceDef* /*device*/, RTStatus& /*status*/) {
    return false;
  }
  virtual bool writeNonVolatiles(ControllerRT* /*runtime*/, DeviceDef* /*device*/, RTStatus& /*status*/) {
    return false;
  }
  virtual bool clearNonVolatiles(ControllerRT* /*runtime*/, DeviceDef* /*device*/, RTStatus& /*status*/) {
    return false;
  }
  // Enables (true) or greys (false) Cut, Copy and Delete Blocks.
  virtual void enableBlockCommands(bool enable) = 0;
  // Enables Paste Blocks.
  virtual void enablePasteBlocks() = 0;
  // The selected tree item and its children take the definition's new keys
  // and labels.
  virtual void updateTreeItem(DefCord /*cord*/) {}
  // Appends the definition's item under the selected item and selects it.
  virtual void addTreeItem(DefCord /*cord*/) {}
  virtual void nop() {}
  // Rebuilds the whole tree and selects the definition's item.
  virtual void rebuildTree(DefCord /*cord*/) {}
  // The panes let go of a node's definitions before they are replaced.
  virtual void releasePanes() {}
  // The project file's name without folder and extension, cut to size
  // (terminator included); returns buffer.
  virtual char* getProjectName(char* buffer, int size) = 0;
  // Selects the tree item of the graphic page of that name.
  virtual void selectPage(const char* /*pageName*/) {}
  // The save question of the project lifecycle; false when the user
  // cancelled or the save failed.
  virtual bool askSaveProject() { return true; }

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

// A runtime that keeps answering out of sync cannot keep a caller looping:
// at most this many successful re-synchronisations per operation.
constexpr int kMostResyncs = 3;

// The retry loop every device operation runs: the call, then, while
// theMainForm's checkSync re-synchronised an out-of-sync definition (at most
// kMostResyncs times), the call again. Answers the last status; without a
// main window the first.
RTStatus callWithSync(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call);
// The same, counting the re-synchronisations into resyncs (for loops that
// carry a try count of their own across calls).
RTStatus callWithSyncCounted(DefCord cord, ControllerRT* runtime, const std::function<RTStatus()>& call,
                             int& resyncs);
