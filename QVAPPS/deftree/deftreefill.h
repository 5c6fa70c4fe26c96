// Filling a DefCordTree with the project's network: controllers, their
// comms and the comms' devices (levels 1 to 3), the way the project tree
// shows them. No blocks and no pages.
#pragma once

#include "QVAPPS/deftree/defcordtree.h"

// Adds key's node at location and its children below it; a node carrying
// the implicit mark gets no item and its children take its place. Returns
// the location after what was added.
TreeLoc addNetworkNode(DefCordTree* tree, TreeLoc location, const TreeCord& key);
// Adds the children of key (levels 1 to 3 only) from location on; returns
// the location after the last one added.
TreeLoc addNetworkChildren(DefCordTree* tree, TreeLoc location, const TreeCord& key);
// The whole network of the open project below the root.
void fillNetworkTree(DefCordTree* tree);
// Opens the tree along first children: from the root, the first child of
// each node reached is expanded, down to a node without children.
void openFirstChildren(DefCordTree* tree, TreeControl* control);
// Expands every node on the way to path and the node itself, then selects
// it (the control reports the selection back).
void expandAndSelect(TreeControl* control, const TreeLoc& path);
