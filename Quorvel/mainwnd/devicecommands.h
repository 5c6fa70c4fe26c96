// The workbench's device commands: Add Device(s), Add Comm, Delete, Cut,
// Copy and Paste of nodes, comms and devices through the definition
// clipboard, and Copy Multi Devices. Each changes the open project
// (theProject), then has its window place, refresh or remove the tree
// items through DeviceTreeView so that the tree stays as a full rebuild
// would make it.
#pragma once

#include <cstdint>
#include <vector>

#include "QVAPPS/deftree/defcordtree.h"
#include "qvtoolslib/countedptr.h"

class DeviceDef;
class Form;
class QVDef;

// What the device commands ask of the window's tree.
class DeviceTreeView {
 public:
  virtual ~DeviceTreeView() = default;
  // The key of the item the command is for (the selected one, or the one
  // right-clicked), and whether there is one.
  virtual TreeCord commandKey() = 0;
  virtual bool hasCommandItem() = 0;
  // On an empty workbench with the viewer menu the first thing added
  // starts a project with its "Viewer Pages" folder.
  virtual void startProjectIfEmpty() = 0;
  // Save, Save As and Close apply once the tree has content.
  virtual void noteProjectContent() = 0;
  // Adds the item of a definition just added where a rebuild would put it;
  // returns its location.
  virtual TreeLoc placeItem(const TreeCord& key) = 0;
  virtual TreeLoc findItem(const TreeCord& key) = 0;
  // The item and its children take a replaced definition's keys.
  virtual void refreshItem(TreeLoc at, const TreeCord& key) = 0;
  // Selects an item; the empty location selects nothing.
  virtual void selectLocation(TreeLoc at) = 0;
  // The panes let go of the command item's definition and its item goes;
  // returns its parent's location.
  virtual TreeLoc removeCommandItem(TreeLevel level) = 0;
  // Delete on a page item deletes the page.
  virtual void deletePage() = 0;
  virtual void updateMenus() = 0;
};

class DeviceCommands {
 public:
  // The owner is the dialogs' parent.
  DeviceCommands(Form& owner, DeviceTreeView& view) : owner_(owner), view_(view) {}

  void addDevices();
  // Adds a comm of an Add Comm kind (or a network controller).
  void addComm(int32_t kind);
  void addDeviceList(int32_t devType, const std::vector<int32_t>& addresses);
  void deleteDevice();
  void copyDevice();
  void pasteDevice();
  void copyMultiDevices();
  // Apply Multi-Device's choice of target devices, over owner or the
  // window.
  std::vector<DeviceDef*> chooseTargetDevices(const char* name, const std::vector<DeviceDef*>& candidates,
                                              Form* owner);

  // The definition clipboard: a copied controller, comm or device, keyed
  // by its tree level (kTreeRoot when empty).
  void setClipboard(CountedPtr<QVDef> def, TreeLevel level);
  TreeLevel clipboardLevel() const { return clipboardLevel_; }

 private:
  // Adds the new definition's item and selects it.
  void showAdded(const TreeCord& key);

  Form& owner_;
  DeviceTreeView& view_;
  CountedPtr<QVDef> clipboard_;
  TreeLevel clipboardLevel_ = kTreeRoot;
};
