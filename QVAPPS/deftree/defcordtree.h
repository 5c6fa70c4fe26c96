// The project tree's model: the key of every item (TreeCord), what an item
// shows (TreeItemLabel) and DefCordTree, a node tree kept item for item in
// step with the tree control. No Qt: the control is reached through its
// TreeControl interface, so the model tests without a display.
#pragma once

#include <cstdint>

#include "forms_src/treecontrol.h"
#include "forms_src/treeloc.h"
#include "model/defcord.h"
#include "qvtoolslib/countedptr.h"

// Levels of a key.
enum TreeLevel : int32_t {
  kTreeRoot = 0,
  kTreeController = 1,
  kTreeComm = 2,
  kTreeDevice = 3,
  kTreeBlock = 4,
  kTreeViewerPages = 5,
  kTreePage = 6,
};

// The key of a tree item: the definition's address, a page name and a level.
struct TreeCord {
  static constexpr int kNameSize = 256;

  DefCord cord;
  char name[kNameSize] = {};
  int32_t level = kTreeRoot;

  // The empty key (the root's).
  TreeCord() = default;
  // The key of a definition: its address with the address's own level.
  static TreeCord fromCord(const DefCord& cord);
  // A key of a level alone (the "Viewer Pages" item).
  static TreeCord forLevel(int32_t level);
  // The key of a page (level 6), the name cut to 255 characters.
  static TreeCord forPage(const char* pageName);
  // Level - 1 with the address cut to that level; the empty key at level 0.
  TreeCord parent() const;
  // Equal addresses down to their common level, equal levels and names
  // (case-sensitive).
  bool matches(const TreeCord& other) const;
  bool isEmpty() const { return level == kTreeRoot; }
};

// What an item shows.
struct TreeItemLabel {
  char text[TreeCord::kNameSize] = {};
  int32_t image = 0;
  int32_t selectedImage = 1;
};

// The image class of a device type; 0 for a type outside 0..22.
int32_t deviceClassOfType(int32_t devType);
// The normal and selected image of a device type.
void deviceImagesOfType(int32_t devType, int32_t& image, int32_t& selectedImage);
// The normal and selected image of a comm's port kind (0 and 1 for an
// unknown kind).
void commImagesOfKind(int32_t portKind, int32_t& image, int32_t& selectedImage);
// The label of an item, from the open project (theProject).
TreeItemLabel itemLabel(const TreeCord& key);
// Whether the key's definition carries the implicit mark (default
// controller, internal comm, its device): such nodes get no item.
bool isImplicitNode(const TreeCord& key);

class DefCordTree {
 public:
  virtual ~DefCordTree() = default;
  // Children of the node at path; 0 when the path names no node.
  virtual int32_t childCount(const TreeLoc& path) = 0;
  // The key of the node at path; the empty key when it names none.
  virtual TreeCord keyOf(const TreeLoc& path) = 0;
  // Appends a node for key to the node at path's parent and inserts the
  // control item at path; callers pass the place after the parent's last
  // child. A path whose parent names no node, or that is not that place,
  // changes nothing, so node list and control never drift apart.
  virtual void addItem(const TreeLoc& path, const TreeCord& key) = 0;
  // Removes the node at a non-empty path with its item.
  virtual void removeItem(const TreeLoc& path) = 0;
  // Replaces the key of the node at path and the item's text and images.
  virtual void updateItem(const TreeLoc& path, const TreeCord& key) = 0;
  // Deletes the items of all children of the node at path.
  virtual void removeChildren(const TreeLoc& path) = 0;
  // The path of the node whose key matches, depth first; the empty path
  // when none does (and for the empty key, the root).
  virtual TreeLoc findItem(const TreeCord& key) = 0;
};

CountedPtr<DefCordTree> newDefCordTree(TreeControl* control);

// The first item the program inserts into a tree is selected, once per
// program; tests put the flag back.
void resetFirstTreeItemSelection();
