/*
 * Builds the labels and keeps the node tree behind the project tree. Each change to an item first
 * finds its node by walking child indexes from the root, then passes the change on to the tree
 * control if there is one. Labels are read from the open project when an item is added or updated,
 * so a later change in the project shows only after another update. Without a control the node
 * tree works alone. One flag shared by every tree in the program decides which inserted item gets
 * selected.
 */
#include "QVAPPS/deftree/defcordtree.h"

#include <cstring>
#include <vector>

#include "model/commdef.h"
#include "model/commportdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "qvtoolslib/textutil.h"

TreeCord TreeCord::fromCord(const DefCord& cord) {
  TreeCord k;
  k.cord = cord;
  k.level = cord.level;
  return k;
}

TreeCord TreeCord::forLevel(int32_t level) {
  TreeCord k;
  k.level = level;
  return k;
}

TreeCord TreeCord::forPage(const char* pageName) {
  TreeCord k;
  k.level = kTreePage;
  copyString(k.name, pageName != nullptr ? pageName : "", kNameSize);
  return k;
}

// The address is cut to the lower of the new level and its own level, so a device key at level 3
// gives a comm key at level 2 with the address cut to 2. From a page (6) the result is level 5,
// above the block level, so the address stays empty and the key matches one made by forLevel(5).
TreeCord TreeCord::parent() const {
  if (level <= kTreeRoot) return TreeCord();
  TreeCord k;
  k.level = level - 1;
  // Only a page carries a name; its parent, the folder, carries none.
  if (k.level <= kTreeBlock && cord.level > 0) k.cord = DefCord::withLevel(cord, k.level < cord.level ? k.level : cord.level);
  return k;
}

bool TreeCord::matches(const TreeCord& other) const {
  return level == other.level && cord.equals(other.cord) && std::strcmp(name, other.name) == 0;
}

namespace {

struct ImagePair {
  int32_t image;
  int32_t selected;
};

// Image pairs of the device classes 0 to 14.
constexpr ImagePair kClassImages[] = {{0, 1},   {2, 8},   {5, 6},   {11, 12}, {13, 14},
                                      {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24},
                                      {25, 26}, {29, 30}, {41, 42}, {43, 44}, {45, 46}};

// Image class of device types 0 to 22.
constexpr int32_t kClassOfType[] = {2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 5, 2, 2, 7, 1, 8, 9, 10, 8, 11, 12, 13, 14};

// Port kinds 0 serial, 1 Modbus/TCP gateway, 2 VeyNet, 3 Lark Mesh, 4 server
// gateway, 5 simulated.
constexpr ImagePair kPortImages[] = {{2, 8}, {0, 1}, {27, 28}, {33, 34}, {35, 36}, {31, 32}};

void setImages(TreeItemLabel& l, ImagePair p) {
  l.image = p.image;
  l.selectedImage = p.selected;
}

}  // namespace

int32_t deviceClassOfType(int32_t devType) {
  if (devType < 0 || devType >= static_cast<int32_t>(sizeof kClassOfType / sizeof kClassOfType[0])) return 0;
  return kClassOfType[devType];
}

void deviceImagesOfType(int32_t devType, int32_t& image, int32_t& selectedImage) {
  const ImagePair p = kClassImages[deviceClassOfType(devType)];
  image = p.image;
  selectedImage = p.selected;
}

void commImagesOfKind(int32_t portKind, int32_t& image, int32_t& selectedImage) {
  ImagePair p{0, 1};
  if (portKind >= 0 && portKind < static_cast<int32_t>(sizeof kPortImages / sizeof kPortImages[0])) {
    p = kPortImages[portKind];
  }
  image = p.image;
  selectedImage = p.selected;
}

// A key that finds no definition, or a missing project, leaves the text empty. The images then
// stay at 0 and 1, except for a page, which gets 39 and 40 even when its name is not found.
TreeItemLabel itemLabel(const TreeCord& key) {
  TreeItemLabel l;
  ProjectMgr* project = theProject.get();
  switch (key.level) {
    case kTreeController:
      if (ControllerDef* c = project != nullptr ? project->controllerOfCord(key.cord) : nullptr) {
        copyString(l.text, c->getName(), sizeof l.text);
        setImages(l, {17, 18});
      }
      break;
    case kTreeComm:
      if (CommDef* c = project != nullptr ? project->commOfCord(key.cord) : nullptr) {
        COMMPortDef* port = c->getPortDef();
        // A comm without a port definition gets kind -1, which fails the range test below and ends
        // with the images 0 and 1.
        const int32_t kind = port != nullptr ? port->getPortKind() : -1;
        // A comm of a kind without pictures shows no text either.
        if (kind >= 0 && kind < static_cast<int32_t>(sizeof kPortImages / sizeof kPortImages[0])) {
          copyString(l.text, c->getName(), sizeof l.text);
        }
        commImagesOfKind(kind, l.image, l.selectedImage);
      }
      break;
    case kTreeDevice:
      if (DeviceDef* d = project != nullptr ? project->deviceOfCord(key.cord) : nullptr) {
        copyString(l.text, d->getDisplayName(emptyDefCord), sizeof l.text);
        deviceImagesOfType(d->getDevType(), l.image, l.selectedImage);
      }
      break;
    case kTreeViewerPages:
      copyString(l.text, "Viewer Pages", sizeof l.text);
      setImages(l, {37, 38});
      break;
    case kTreePage:
      if (project != nullptr) {
        const int32_t ix = project->findPage(key.name);
        if (PageDef* p = ix >= 0 ? project->getPage(ix) : nullptr) copyString(l.text, p->getName(), sizeof l.text);
      }
      setImages(l, {39, 40});
      break;
    default:
      break;
  }
  return l;
}

bool isImplicitNode(const TreeCord& key) {
  if (key.level < kTreeController || key.level > kTreeBlock || !theProject) return false;
  // The kind byte 1 marks the nodes the system makes itself.
  return theProject->defOfCord(key.cord) != nullptr && theProject->kindOfCord(key.cord) == 1;
}

namespace {

// Cleared by the first insert that reaches a control; a tree without one leaves it set.
bool g_firstItemPending = true;

struct TreeNode {
  TreeCord key;
  std::vector<CountedPtr<TreeNode>> children;
};

class DefCordTreeImpl : public DefCordTree {
 public:
  explicit DefCordTreeImpl(TreeControl* control) : control_(control), root_(new TreeNode) {}

  int32_t childCount(const TreeLoc& path) override {
    TreeNode* n = nodeAt(path);
    return n != nullptr ? static_cast<int32_t>(n->children.size()) : 0;
  }

  TreeCord keyOf(const TreeLoc& path) override {
    TreeNode* n = nodeAt(path);
    return n != nullptr ? n->key : TreeCord();
  }

  void addItem(const TreeLoc& path, const TreeCord& key) override {
    if (path.Depth() == 0) return;
    TreeNode* parent = nodeAt(path.Parent());
    // With two children present only index 2 passes; 1 or 3 is refused before the node list or the
    // control is touched.
    if (parent == nullptr || path.Last() != static_cast<int32_t>(parent->children.size())) return;
    CountedPtr<TreeNode> node(new TreeNode);
    node->key = key;
    parent->children.push_back(node);
    if (control_ == nullptr) return;
    const TreeItemLabel l = itemLabel(key);
    TreeLoc at(path);
    control_->InsertItem(at, l.text, l.image, l.selectedImage);
    if (g_firstItemPending) {
      // Cleared before the selection, so an item added in response to SelectItem is not selected
      // as well.
      g_firstItemPending = false;
      control_->SelectItem(at);
    }
  }

  void removeItem(const TreeLoc& path) override {
    if (path.Depth() == 0) return;
    TreeNode* parent = nodeAt(path.Parent());
    const int32_t ix = path.Last();
    if (parent == nullptr || ix < 0 || ix >= static_cast<int32_t>(parent->children.size())) return;
    // Later siblings move down by one: after index 1 is removed, the former index 2 is reached at
    // 1. Paths a caller kept to them or below them must be worked out again.
    parent->children.erase(parent->children.begin() + ix);
    TreeLoc at(path);
    if (control_ != nullptr) control_->RemoveItem(at);
  }

  void updateItem(const TreeLoc& path, const TreeCord& key) override {
    TreeNode* n = nodeAt(path);
    if (n == nullptr) return;
    n->key = key;
    // The root has a key but no item in the control, so only its key changes.
    if (control_ == nullptr || path.Depth() == 0) return;
    const TreeItemLabel l = itemLabel(key);
    TreeLoc at(path);
    control_->SetItem(at, l.text, l.image, l.selectedImage);
  }

  void removeChildren(const TreeLoc& path) override {
    TreeNode* n = nodeAt(path);
    if (n == nullptr) return;
    if (control_ != nullptr) {
      for (size_t i = 0; i < n->children.size(); ++i) {
        // The control's remaining items move up after each removal, so the first is removed each
        // time: three children take three removals at index 0. The node list is cleared only after
        // the loop because its size sets the number of passes.
        TreeLoc first = path.Child(0);
        control_->RemoveItem(first);
      }
    }
    n->children.clear();
  }

  TreeLoc findItem(const TreeCord& key) override {
    TreeLoc found;
    if (search(*root_, TreeLoc(), key, found)) return found;
    return TreeLoc();
  }

 private:
  // The empty path gives the root, and an index out of range gives null. The tree keeps ownership
  // of the node, so the pointer must not be used after that node is removed.
  TreeNode* nodeAt(const TreeLoc& path) {
    TreeNode* n = root_.get();
    for (int i = 0; i < path.Depth(); ++i) {
      const int32_t ix = path.At(i);
      if (ix < 0 || ix >= static_cast<int32_t>(n->children.size())) return nullptr;
      n = n->children[ix].get();
    }
    return n;
  }

  bool search(TreeNode& node, const TreeLoc& path, const TreeCord& key, TreeLoc& found) {
    if (node.key.matches(key)) {
      found = path;
      return true;
    }
    // Levels must rise from parent to child for this cut to be right. A search for a comm (2) goes
    // through a controller (1) but not below another comm; a child at the same or a lower level
    // than its parent could be missed.
    if (key.level <= node.key.level) return false;
    for (size_t i = 0; i < node.children.size(); ++i) {
      if (search(*node.children[i], path.Child(static_cast<int>(i)), key, found)) return true;
    }
    return false;
  }

  // Not owned and never deleted here, so a control that is passed in must outlive the calls that
  // change the tree.
  TreeControl* control_;
  CountedPtr<TreeNode> root_;
};

}  // namespace

CountedPtr<DefCordTree> newDefCordTree(TreeControl* control) {
  return CountedPtr<DefCordTree>(new DefCordTreeImpl(control));
}

void resetFirstTreeItemSelection() { g_firstItemPending = true; }
