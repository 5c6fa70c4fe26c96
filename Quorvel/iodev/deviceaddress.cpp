/*
 * Renames a device, and checks and carries out a change of its address. A caller turns the typed
 * text into an address, drops -1, asks for a clash and only then moves the device, since the move
 * itself checks nothing.
 */
#include "Quorvel/iodev/deviceaddress.h"

#include <strings.h>

#include <cstdio>

#include "common_dlgs/commondlgs.h"
#include "mainform/maintree.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/devicerules.h"
#include "model/project_mgr.h"

void renameDevice(DeviceDef* device, const char* name) {
  if (strcasecmp(name, device->getName()) == 0) return;
  device->setName(name);
  DefCord cord;
  device->getCord(cord);
  if (mainFormTree() != nullptr) mainFormTree()->updateTreeItem(cord);
}

int32_t typedDeviceAddress(DeviceDef* device, const char* text) {
  const int32_t address = deviceAddressOfText(text);
  return address == device->getAddress() ? -1 : address;
}

int32_t controllerOwnAddress(const DefCord& cord) {
  ControllerDef* node = theProject ? theProject->controllerOfCord(cord) : nullptr;
  if (node == nullptr || node->commCount() < 1) return -1;
  CommDef* first = node->getCommAt(0);
  return first != nullptr && first->deviceCount() > 0 ? first->getDeviceAt(0)->getAddress() : -1;
}

bool deviceAddressClashes(Form* owner, CommDef* comm, int32_t address, int32_t ownAddress) {
  // With no own device ownAddress is -1, which an address of -1 would match, so that value must be
  // dropped before.
  if (address != ownAddress && comm->indexOfAddress(address) < 0) return false;
  char text[64];
  std::snprintf(text, sizeof text, "A device with address (%d) already exists.", static_cast<int>(address));
  showErrorDialog("Device address already exists", text, owner);
  return true;
}

void moveDeviceAddress(DeviceDef* device, int32_t address) {
  DefCord oldCord;
  // Read before setAddress, while the device still has its old address: moving 3 to 7 renames
  // cords with 3 to cords that differ only in having 7.
  device->getCord(oldCord);
  DefCord newCord = oldCord;
  newCord.deviceAddress = address;
  if (theProject) theProject->renameCordInPages(oldCord, newCord);
  device->setAddress(address);
}
