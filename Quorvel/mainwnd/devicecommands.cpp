// The device commands: Add Device(s), Delete, Cut, Copy and Paste of
// controllers, comms and devices, and Copy Multi Devices.
#include <string>
#include <vector>

#include "Quorvel/mainwnd/devicecommands.h"

#include "QVAPPS/deftree/treeplace.h"
#include "Quorvel/devexport/addresstext.h"
#include "Quorvel/mainwnd/devicedlgs.h"
#include "common_dlgs/commondlgs.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/defcopy.h"
#include "model/devicedef.h"
#include "model/devicerules.h"
#include "model/oemconfig.h"
#include "model/project_mgr.h"
#include "model/qvdef.h"
#include "forms_src/form.h"
#include "qvtoolslib/textutil.h"

namespace {

TreeCord keyOfDef(QVDef* def) { return TreeCord::fromCord(cordOf(def)); }

void showNoFreeAddress(Form* owner, CommDef* comm) {
  char text[kDlgTextSize];
  formatToBuffer(text, sizeof text, "No free device address (1 to 247) is left on comm \"%s\".", comm->getName());
  showErrorDialog("Error.", text, owner);
}

}  // namespace

// When placeItem finds no parent item it returns an empty location, and selectLocation then clears
// the selection.
void DeviceCommands::showAdded(const TreeCord& key) { view_.selectLocation(view_.placeItem(key)); }

void DeviceCommands::addDevices() {
  if (!theProject) return;
  // Noted before startProjectIfEmpty, which may add the viewer folder to the tree.
  const bool selected = view_.hasCommandItem();
  view_.startProjectIfEmpty();
  const TreeCord key = view_.commandKey();
  // A comm, or a device or block below one, leads to the device dialog. A controller or no
  // selection leads to the comm dialog, and other items, such as a page, open neither.
  if (selected && key.level >= kTreeComm && key.level <= kTreeBlock) {
    int32_t devType = 0;
    std::vector<int32_t> addresses;
    if (chooseDevices(&owner_, devType, addresses)) addDeviceList(devType, addresses);
  } else if (!selected || key.level == kTreeController) {
    int32_t kind = 0;
    if (chooseComm(&owner_, kind, key.level != kTreeController)) addComm(kind);
  }
  view_.noteProjectContent();
}

void DeviceCommands::addComm(int32_t kind) {
  if (!theProject) return;
  const TreeCord key = view_.hasCommandItem() ? view_.commandKey() : TreeCord();
  TreeCord added;
  // A network controller belongs to the project itself, so the selection plays no part; the other
  // kinds need a controller to go into.
  if (kind == kAddNetworkController) {
    CountedPtr<ControllerDef> node(newControllerDef(CT_NETWORK, 0, theProject->uniqueControllerName()));
    if (node.isEmpty()) return;
    ControllerDef* in = theProject->addController(node);
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else if (kind >= kAddRS485 && kind <= kAddServerGateway) {
    ControllerDef* node = commTargetOf(key);
    if (node == nullptr) return;
    // The comm's type is its distance from kAddRS485, so kAddRS485 itself gives 0. The kAdd
    // constants must therefore stay in the same order as the types newCommDef takes.
    CountedPtr<CommDef> comm(newCommDef(kind - kAddRS485, 0, node->uniqueCommNameOfKind(0)));
    if (comm.isEmpty()) return;
    // The comm is read back from the node, so that the tree key describes what was really stored;
    // a null here means it was not taken.
    CommDef* in = node->getCommAt(node->addComm(comm, -1));
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else {
    return;
  }
  showAdded(added);
  view_.noteProjectContent();
}

// Adds a device at each usable address and asks before replacing one already there. Invalid
// addresses are passed over without a message, and one failure does not stop the rest.
void DeviceCommands::addDeviceList(int32_t devType, const std::vector<int32_t>& addresses) {
  CommDef* comm = theProject ? theProject->commOfCord(view_.commandKey().cord) : nullptr;
  if (comm == nullptr) return;
  std::vector<int32_t> list = addresses;
  // An empty list asks for one device at the next free address, searched from 1.
  if (list.empty()) {
    const int32_t free = nextFreeUnitAddress(comm, 1);
    if (free == 0) {
      showNoFreeAddress(&owner_, comm);
      return;
    }
    list.push_back(free);
  }
  // Both flags live outside the loop, so that an answer given for all addresses can hold for the
  // later ones.
  bool skipAll = false, overwriteAll = false;
  TreeLoc last;
  for (int32_t address : list) {
    if (!isDeviceAddress(address)) continue;
    if (comm->isAddressFree(address)) {
      CountedPtr<DeviceDef> device(newDefaultDevice(devType, "IO", address, 0));
      if (device.isEmpty()) continue;
      DeviceDef* in = comm->getDeviceAt(comm->addDevice(device, -1));
      if (in != nullptr) last = view_.placeItem(keyOfDef(in));
      continue;
    }
    // Taken by the controller's own device: it is not the line's to give.
    const int32_t index = comm->indexOfAddress(address);
    if (index < 0) continue;
    if (!askOverwrite(&owner_, address, skipAll, overwriteAll)) continue;
    // The item is found through the old device's key, so this has to happen before replaceDevice.
    // The new device keeps the index, hence its item is refreshed in place and not placed anew.
    const TreeLoc at = view_.findItem(keyOfDef(comm->getDeviceAt(index)));
    CountedPtr<DeviceDef> device(newDefaultDevice(devType, "IO", address, 0));
    if (device.isEmpty()) continue;
    comm->replaceDevice(device, index);
    device->changed(CF_PROGRAM);
    if (at.Depth() > 0) {
      view_.refreshItem(at, keyOfDef(device.get()));
      last = at;
    }
  }
  // Selects once, at the end, the item handled last. If nothing was added or replaced, the
  // selection stays.
  if (last.Depth() > 0) view_.selectLocation(last);
}

// The order matters: the key is read while the item exists, then panes and item go, and only then
// the definition. Selecting the parent comes last; for an item at the top level it is empty, which
// clears the selection.
void DeviceCommands::deleteDevice() {
  if (!theProject || !view_.hasCommandItem()) return;
  const TreeCord key = view_.commandKey();
  if (key.level == kTreePage) {
    view_.deletePage();
    return;
  }
  if (key.level < kTreeController || key.level > kTreeDevice) return;
  const TreeLoc parent = view_.removeCommandItem(static_cast<TreeLevel>(key.level));
  theProject->removeByCord(key.cord);
  view_.selectLocation(parent);
  view_.updateMenus();
}

void DeviceCommands::copyDevice() {
  if (!theProject || !view_.hasCommandItem()) return;
  const TreeCord key = view_.commandKey();
  if (key.level < kTreeController || key.level > kTreeDevice) return;
  // The clipboard holds a clone, so later edits or the delete of Cut Device don't reach it.
  CountedPtr<QVDef> copy = cloneDefOfLevel(theProject->defOfCord(key.cord), key.level);
  if (copy.isEmpty()) return;
  setClipboard(copy, static_cast<TreeLevel>(key.level));
  // The clipboard's level decides whether Paste is enabled, so the menus are refreshed.
  view_.updateMenus();
}

void DeviceCommands::pasteDevice() {
  if (!theProject || clipboard_.isEmpty()) return;
  const TreeCord key = view_.hasCommandItem() ? view_.commandKey() : TreeCord();
  // Every paste takes a copy of its own: the clipboard's stays for the next.
  QVDef* held = clipboard_.get();
  TreeCord added;
  if (clipboardLevel_ == kTreeController) {
    auto* source = asControllerDef(held);
    CountedPtr<ControllerDef> node(source != nullptr ? cloneControllerDef(source) : nullptr);
    if (node.isEmpty()) return;
    node->setName(theProject->uniqueName(node->getName()));
    ControllerDef* in = theProject->addController(node);
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else if (clipboardLevel_ == kTreeComm) {
    ControllerDef* target = commTargetOf(key);
    auto* source = asCommDef(held);
    // A missing source or target both end in an empty pointer, so the one check below covers the
    // two.
    CountedPtr<CommDef> comm(source != nullptr && target != nullptr ? cloneCommDef(source) : nullptr);
    if (comm.isEmpty()) return;
    // The name is made unique among the target's comms before the comm joins them, so it is not
    // compared with itself.
    comm->setName(target->uniqueCommName(comm->getName()));
    CommDef* in = target->getCommAt(target->addComm(comm, -1));
    if (in == nullptr) return;
    added = keyOfDef(in);
  } else if (clipboardLevel_ == kTreeDevice) {
    CommDef* comm = deviceTargetOf(key);
    auto* source = asDeviceDef(held);
    if (comm == nullptr || source == nullptr) return;
    // The search starts from the source's own address, and 0 reports that none is free.
    const int32_t address = nextFreeUnitAddress(comm, source->getAddress());
    if (address == 0) {
      // Address 0 is the broadcast address: a device there would take
      // every request on the line as its own.
      showNoFreeAddress(&owner_, comm);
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
  showAdded(added);
}

// Replaces each chosen device of the same comm with a clone of the selected one. The clone takes
// the target's address, so copying device 1 over 2 and 3 leaves devices at 1, 2 and 3; the
// target's name is kept too unless the user chose to copy the name.
void DeviceCommands::copyMultiDevices() {
  const TreeCord key = view_.commandKey();
  if (!theProject || !view_.hasCommandItem() || key.level != kTreeDevice) return;
  DeviceDef* source = theProject->deviceOfCord(key.cord);
  CommDef* comm = theProject->commOfCord(key.cord);
  if (source == nullptr || comm == nullptr) return;
  std::vector<DeviceDef*> candidates;
  comm->getOtherDevices(candidates, source, 1);
  char title[kDlgTextSize];
  formatToBuffer(title, sizeof title, "Copy Device \"%s\" to ...", source->getDisplayName(key.cord));
  bool copyName = false;
  const std::vector<int32_t> chosen = runApplyMulti(candidates, title, "Copy Name Also", &copyName, &owner_);
  for (int32_t i : chosen) {
    DeviceDef* target = candidates[static_cast<size_t>(i)];
    // Location and index are taken while the target still exists, because both are found through
    // it.
    const TreeLoc at = view_.findItem(keyOfDef(target));
    const int32_t index = comm->indexOfDevice(target);
    CountedPtr<DeviceDef> copy(cloneDeviceDef(source));
    if (copy.isEmpty() || index < 0) continue;
    copy->setAddress(target->getAddress());
    if (!copyName) copy->setName(target->getName());
    comm->replaceDevice(copy, index);  // target is gone from here on
    copy->changed(CF_PROGRAM);
    if (at.Depth() > 0) view_.refreshItem(at, keyOfDef(copy.get()));
  }
}

std::vector<DeviceDef*> DeviceCommands::chooseTargetDevices(const char* name,
                                                            const std::vector<DeviceDef*>& candidates, Form* owner) {
  // The leading :: reaches the free function; without it the method would call itself. A null
  // owner falls back to the main window's form.
  return ::chooseTargetDevices(name, candidates, owner != nullptr ? owner : &owner_);
}

void DeviceCommands::setClipboard(CountedPtr<QVDef> def, TreeLevel level) {
  clipboard_ = def;
  // An empty definition resets the level to kTreeRoot, so level and content never disagree and
  // Paste is not offered.
  clipboardLevel_ = def.isSet() ? level : kTreeRoot;
}
