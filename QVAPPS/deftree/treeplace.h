// Where the project tree puts an item that a command adds, pastes or
// drags: in the order a full rebuild gives, with "Viewer Pages" kept last.
// The rules read and change the open project (theProject); the tree
// control's side stays with its window.
#pragma once

#include <cstdint>
#include <vector>

#include "QVAPPS/deftree/defcordtree.h"

class CommDef;
class ControllerDef;

// The keys a rebuild puts below a definition's item (levels 1 to 3), in
// order: the children of an implicit node come in its place.
std::vector<TreeCord> rebuildOrder(const DefCord& parent);
// The key of the item a new key's item goes below: its parent, passing
// over implicit nodes up to the root.
TreeCord placementParent(const TreeCord& key);
// The new key's place among the children of its placement parent, as a
// rebuild orders them; at most count, the children the tree holds now.
int32_t placementIndex(const TreeCord& key, int32_t count);
// Whether the parent's last item stays after an item appended to it: the
// "Viewer Pages" folder does, for anything but another folder.
bool staysLast(const TreeCord& last, const TreeCord& added);

// Where a new or pasted comm goes: the default controller when nothing is
// selected (the root's key), else the controller of the selected item.
ControllerDef* commTargetOf(const TreeCord& selected);
// Where a pasted device goes: the comm of the selected comm, device or
// block; null for the root, a controller and the page items (whose keys
// carry no comm).
CommDef* deviceTargetOf(const TreeCord& selected);

// Comms and devices may be dragged; an item takes the drop of one of its
// own level.
bool isDraggable(int32_t level);
bool takesDrop(const TreeCord& target, const TreeCord& source);
// Moves the dragged definition in the project: a device just before the
// target device of its own comm, a comm just before the target comm of its
// own node. False when nothing moved (another parent, the item itself,
// levels that take no drop).
bool dropTreeItem(const TreeCord& source, const TreeCord& target);
