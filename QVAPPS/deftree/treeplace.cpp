/*
 * Works out where items belong in the project tree and carries out drops in the project itself.
 * Placement passes over implicit nodes upwards to find the parent, then searches that parent's
 * rebuild order for the key, so an added item lands where a full fill would put it. A drop is
 * first checked by level, then by common parent, and only then replaces the dragged definition
 * with a clone at the target's place.
 */
#include "QVAPPS/deftree/treeplace.h"

#include <algorithm>

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_mgr.h"

namespace {

// Needs an open project, which rebuildOrder checks. An implicit node's children are appended at
// the point of the recursion, so they keep its place among its siblings.
void collectRebuildOrder(const DefCord& parent, std::vector<TreeCord>& out) {
  for (DefCord c = theProject->firstChildCord(parent); !c.isEmpty() && c.level <= kTreeDevice;
       c = theProject->nextSiblingCord(c)) {
    const TreeCord key = TreeCord::fromCord(c);
    if (isImplicitNode(key)) {
      collectRebuildOrder(c, out);
    } else {
      out.push_back(key);
    }
  }
}

bool dropDevice(const TreeCord& source, const TreeCord& target) {
  CommDef* comm = theProject->commOfCord(source.cord);
  // The same address can occur in two comms, so the comms themselves are compared, not just the
  // addresses.
  if (comm == nullptr || comm != theProject->commOfCord(target.cord)) return false;
  // A device dropped on itself stays where it is (moving it would remove
  // it before the place it should land at).
  if (source.cord.deviceAddress == target.cord.deviceAddress) return false;
  const int32_t from = comm->indexOfAddress(source.cord.deviceAddress);
  DeviceDef* device = from >= 0 ? comm->getDeviceAt(from) : nullptr;
  if (device == nullptr || comm->indexOfAddress(target.cord.deviceAddress) < 0) return false;
  // The clone is made before the removal, so a failed copy leaves the comm unchanged.
  CountedPtr<DeviceDef> copy(cloneDeviceDef(device));
  if (copy.isEmpty()) return false;
  comm->removeDeviceAt(from);
  // The target's index is looked up again after the removal, which may have shifted it. With 3, 5,
  // 7 and 3 dropped on 7, the target moves from index 2 to 1, giving 5, 3, 7.
  comm->addDevice(copy, comm->indexOfAddress(target.cord.deviceAddress));
  return true;
}

bool dropComm(const TreeCord& source, const TreeCord& target) {
  ControllerDef* node = theProject->controllerOfCord(source.cord);
  if (node == nullptr || node != theProject->controllerOfCord(target.cord)) return false;
  const int32_t from = node->findComm(source.cord.commName);
  // Refuses an unknown source, a drop on itself and an unknown target before anything is removed.
  if (from < 0 || from == node->findComm(target.cord.commName) || node->findComm(target.cord.commName) < 0) {
    return false;
  }
  CountedPtr<CommDef> copy(cloneCommDef(node->getCommAt(from)));
  if (copy.isEmpty()) return false;
  node->removeComm(from);
  // As with devices, the target is searched for only after the removal.
  node->addComm(copy, node->findComm(target.cord.commName));
  return true;
}

}  // namespace

std::vector<TreeCord> rebuildOrder(const DefCord& parent) {
  std::vector<TreeCord> order;
  if (theProject) collectRebuildOrder(parent, order);
  return order;
}

TreeCord placementParent(const TreeCord& key) {
  TreeCord parent = key.parent();
  while (parent.level != kTreeRoot && isImplicitNode(parent)) parent = parent.parent();
  return parent;
}

int32_t placementIndex(const TreeCord& key, int32_t count) {
  const std::vector<TreeCord> order = rebuildOrder(placementParent(key).cord);
  int32_t index = 0;
  while (index < static_cast<int32_t>(order.size()) && !order[static_cast<size_t>(index)].matches(key)) ++index;
  // A key that is not in the order runs to its end; the limit then keeps the index within the
  // items the tree holds.
  return std::min(index, count);
}

bool staysLast(const TreeCord& last, const TreeCord& added) {
  return last.level == kTreeViewerPages && added.level != kTreeViewerPages;
}

ControllerDef* commTargetOf(const TreeCord& selected) {
  if (!theProject) return nullptr;
  return selected.level == kTreeRoot ? theProject->getDefaultController()
                                     : theProject->controllerOfCord(selected.cord);
}

CommDef* deviceTargetOf(const TreeCord& selected) {
  if (!theProject || selected.level < kTreeComm) return nullptr;
  return theProject->commOfCord(selected.cord);
}

bool isDraggable(int32_t level) { return level == kTreeComm || level == kTreeDevice; }

bool takesDrop(const TreeCord& target, const TreeCord& source) {
  return target.level == source.level && isDraggable(target.level);
}

bool dropTreeItem(const TreeCord& source, const TreeCord& target) {
  if (!theProject || !takesDrop(target, source)) return false;
  return source.level == kTreeDevice ? dropDevice(source, target) : dropComm(source, target);
}
