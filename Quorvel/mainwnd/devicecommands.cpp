// The main window's device commands: Add Device(s), Delete, Cut, Copy and
// Paste of controllers, comms and devices, and Copy Multi Devices. Each
// changes the model, then places, refreshes or removes the tree items so
// that the tree stays as a full rebuild would make it.
#include <string>
#include <vector>

#include "QVAPPS/deftree/treeplace.h"
#include "Quorvel/mainwnd/QVmainform.h"
#include "Quorvel/devexport/addresstext.h"
#include "Quorvel/mainwnd/devicedlgs.h"
#include "Quorvel/mainwnd/qvstudio_ids.h"
#include "common_dlgs/commondlgs.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/defcopy.h"
#include "model/devicedef.h"
#include "model/devicerules.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "model/qvdef.h"
#include "qvtoolslib/textutil.h"

namespace {

TreeCord keyOfDef(QVDef* def) { return TreeCord::fromCord(cordOf(def)); }

void showNoFreeAddress(Form* owner, CommDef* comm) {
  char text[kDlgTextSize];
  formatToBuffer(text, sizeof text, "No free device address (1 to 247) is left on comm \"%s\".", comm->getName());
  showErrorDialog("Error.", text, owner);
}

}  // namespace

TreeCord QVMainFormImpl::commandKey() { return tree_ ? tree_->keyOf(commandLoc_) : TreeCord(); }

void QVMainFormImpl::selectLocation(TreeLoc location) {
  if (location.Depth() > 0) {
    treeControl_->ExpandItem(location);
    treeControl_->SelectItem(location);
    return;
  }
  selected_.Clear();
  commandLoc_.Clear();
  currentDef_.clear();
  contextLevel_ = kTreeRoot;
  updateMenus();
  showPaneFor();
}

TreeLoc QVMainFormImpl::placeNewItem(const TreeCord& key) {
  const TreeCord parent = placementParent(key);
  const TreeLoc parentLoc = parent.level == kTreeRoot ? TreeLoc() : tree_->findItem(parent);
  if (parent.level != kTreeRoot && parentLoc.Depth() == 0) return TreeLoc();
  // The tree model appends only: the items from the new one's place on
  // are taken off and come again after it.
  const int32_t count = tree_->childCount(parentLoc);
  const int32_t index = placementIndex(key, count);
  std::vector<TreeCord> following;
  for (int32_t i = index; i < count; ++i) following.push_back(tree_->keyOf(parentLoc.Child(i)));
  for (int32_t i = count - 1; i >= index; --i) tree_->removeItem(parentLoc.Child(i));
  TreeLoc next = addItemAt(parentLoc.Child(index), key);
  for (const TreeCord& k : following) {
    TreeLoc at = next;
    next = addItemAt(at, k);
    if (k.level == kTreeViewerPages) treeControl_->ExpandItem(at);
  }
  return parentLoc.Child(index);
}

void QVMainFormImpl::addDevices() {
  if (!theProject) return;
  const TreeLoc selected = commandLoc_;
  if (oemViewerEditorMenu() && tree_->findItem(TreeCord::forLevel(kTreeViewerPages)).Depth() == 0) {
    // The first thing added to an empty workbench starts a project.
    TreeLoc folder = appendChild(TreeLoc(), TreeCord::forLevel(kTreeViewerPages));
    treeControl_->ExpandItem(folder);
    commandLoc_ = selected;
    enableProjectCommands(true);
    projectOpen_ = true;
  }
  const TreeCord key = commandKey();
  if (selected.Depth() > 0 && key.level >= kTreeComm && key.level <= kTreeBlock) {
    int32_t devType = 0;
    std::vector<int32_t> addresses;
    if (chooseDevices(this, devType, addresses)) addDeviceList(devType, addresses);
  } else if (selected.Depth() == 0 || key.level == kTreeController) {
    int32_t kind = 0;
    if (chooseComm(this, kind, key.level != kTreeController)) addComm(kind);
  }
  noteProjectContent();
}

void QVMainFormImpl::noteProjectContent() {
  if (!theProject || tree_->childCount(TreeLoc()) == 0) return;
  enableProjectCommands(true);
  projectOpen_ = true;
}

void QVMainFormImpl::addComm(int32_t kind) {
  if (!theProject) return;
  const TreeCord key = commandLoc_.Depth() > 0 ? commandKey() : TreeCord();
  TreeCord added;
  if (kind == kAddNetworkController) {
    CountedPtr<ControllerDef> node(newControllerDef(CT_NETWORK, 0, theProject->uniqueControllerName()));
    if (node.isEmpty()) return;
    ControllerDef* in = theProject->addController(node);
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else if (kind >= kAddRS485 && kind <= kAddServerGateway) {
    ControllerDef* node = commTargetOf(key);
    if (node == nullptr) return;
    CountedPtr<CommDef> comm(newCommDef(kind - kAddRS485, 0, node->uniqueCommNameOfKind(0)));
    if (comm.isEmpty()) return;
    CommDef* in = node->getCommAt(node->addComm(comm, -1));
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else {
    return;
  }
  selectLocation(placeNewItem(added));
  noteProjectContent();
}

void QVMainFormImpl::addDeviceList(int32_t devType, const std::vector<int32_t>& addresses) {
  CommDef* comm = theProject ? theProject->commOfCord(commandKey().cord) : nullptr;
  if (comm == nullptr) return;
  std::vector<int32_t> list = addresses;
  if (list.empty()) {
    const int32_t free = nextFreeUnitAddress(comm, 1);
    if (free == 0) {
      showNoFreeAddress(this, comm);
      return;
    }
    list.push_back(free);
  }
  bool skipAll = false, overwriteAll = false;
  TreeLoc last;
  for (int32_t address : list) {
    if (!isDeviceAddress(address)) continue;
    if (comm->isAddressFree(address)) {
      CountedPtr<DeviceDef> device(newDefaultDevice(devType, "IO", address, 0));
      if (device.isEmpty()) continue;
      DeviceDef* in = comm->getDeviceAt(comm->addDevice(device, -1));
      if (in != nullptr) last = placeNewItem(keyOfDef(in));
      continue;
    }
    // Taken by the controller's own device: it is not the line's to give.
    const int32_t index = comm->indexOfAddress(address);
    if (index < 0) continue;
    if (!askOverwrite(this, address, skipAll, overwriteAll)) continue;
    const TreeLoc at = tree_->findItem(keyOfDef(comm->getDeviceAt(index)));
    CountedPtr<DeviceDef> device(newDefaultDevice(devType, "IO", address, 0));
    if (device.isEmpty()) continue;
    comm->replaceDevice(device, index);
    device->changed(CF_PROGRAM);
    if (at.Depth() > 0) {
      updateTreeItemAt(at, keyOfDef(device.get()));
      last = at;
    }
  }
  if (last.Depth() > 0) selectLocation(last);
}

void QVMainFormImpl::deleteDevice() {
  if (!theProject || commandLoc_.Depth() == 0) return;
  const TreeCord key = commandKey();
  if (key.level == kTreePage) {
    deletePage();
    return;
  }
  if (key.level < kTreeController || key.level > kTreeDevice) return;
  clearPanes(releaseOfLevel(key.level));
  TreeLoc at = commandLoc_;
  const TreeLoc parent = at.Parent();
  if (selected_ == at) selected_.Clear();
  tree_->removeItem(at);
  theProject->removeByCord(key.cord);
  selectLocation(parent);
  updateMenus();
}

void QVMainFormImpl::copyDevice() {
  if (!theProject || commandLoc_.Depth() == 0) return;
  const TreeCord key = commandKey();
  if (key.level < kTreeController || key.level > kTreeDevice) return;
  CountedPtr<QVDef> copy = cloneDefOfLevel(theProject->defOfCord(key.cord), key.level);
  if (copy.isEmpty()) return;
  setDeviceClipboard(copy, key.level);
  updateMenus();
}

void QVMainFormImpl::pasteDevice() {
  if (!theProject || deviceClipboard_.isEmpty()) return;
  const TreeCord key = commandLoc_.Depth() > 0 ? commandKey() : TreeCord();
  // Every paste takes a copy of its own: the clipboard's stays for the next.
  QVDef* held = deviceClipboard_.get();
  TreeCord added;
  if (clipboardKind_ == kTreeController) {
    auto* source = asControllerDef(held);
    CountedPtr<ControllerDef> node(source != nullptr ? cloneControllerDef(source) : nullptr);
    if (node.isEmpty()) return;
    node->setName(theProject->uniqueName(node->getName()));
    ControllerDef* in = theProject->addController(node);
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else if (clipboardKind_ == kTreeComm) {
    ControllerDef* target = commTargetOf(key);
    auto* source = asCommDef(held);
    CountedPtr<CommDef> comm(source != nullptr && target != nullptr ? cloneCommDef(source) : nullptr);
    if (comm.isEmpty()) return;
    comm->setName(target->uniqueCommName(comm->getName()));
    CommDef* in = target->getCommAt(target->addComm(comm, -1));
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else if (clipboardKind_ == kTreeDevice) {
    CommDef* comm = deviceTargetOf(key);
    auto* source = asDeviceDef(held);
    if (comm == nullptr || source == nullptr) return;
    const int32_t address = nextFreeUnitAddress(comm, source->getAddress());
    if (address == 0) {
      // Address 0 is the broadcast address: a device there would take
      // every request on the line as its own.
      showNoFreeAddress(this, comm);
      return;
    }
    CountedPtr<DeviceDef> device(cloneDeviceDef(source));
    if (device.isEmpty()) return;
    device->setAddress(address);
    DeviceDef* in = comm->getDeviceAt(comm->addDevice(device, -1));
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else {
    return;
  }
  selectLocation(placeNewItem(added));
}

void QVMainFormImpl::copyMultiDevices() {
  const TreeCord key = commandKey();
  if (!theProject || commandLoc_.Depth() == 0 || key.level != kTreeDevice) return;
  DeviceDef* source = theProject->deviceOfCord(key.cord);
  CommDef* comm = theProject->commOfCord(key.cord);
  if (source == nullptr || comm == nullptr) return;
  std::vector<DeviceDef*> candidates;
  comm->getOtherDevices(candidates, source, 1);
  char title[kDlgTextSize];
  formatToBuffer(title, sizeof title, "Copy Device \"%s\" to ...", source->getDisplayName(key.cord));
  bool copyName = false;
  const std::vector<int32_t> chosen = runApplyMulti(candidates, title, "Copy Name Also", &copyName, this);
  for (int32_t i : chosen) {
    DeviceDef* target = candidates[static_cast<size_t>(i)];
    const TreeLoc at = tree_->findItem(keyOfDef(target));
    const int32_t index = comm->indexOfDevice(target);
    CountedPtr<DeviceDef> copy(cloneDeviceDef(source));
    if (copy.isEmpty() || index < 0) continue;
    copy->setAddress(target->getAddress());
    if (!copyName) copy->setName(target->getName());
    comm->replaceDevice(copy, index);  // target is gone from here on
    copy->changed(CF_PROGRAM);
    if (at.Depth() > 0) updateTreeItemAt(at, keyOfDef(copy.get()));
  }
}

std::vector<DeviceDef*> QVMainFormImpl::chooseTargetDevices(const char* name,
                                                            const std::vector<DeviceDef*>& candidates, Form* owner) {
  return ::chooseTargetDevices(name, candidates, owner != nullptr ? owner : this);
}
