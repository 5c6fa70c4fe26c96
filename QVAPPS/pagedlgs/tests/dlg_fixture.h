// The page dialogs' tests: a parent form, the plant project with a few
// blocks of each kind, and helpers that read and drive the dialogs' Qt
// widgets as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "QVAPPS/deftree/defcordtree.h"
#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "forms_src/form.h"
#include "forms_src/formapp.h"
#include "forms_src/formintl.h"
#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/fncblkdef.h"
#include "model/pagedef.h"
#include "model/project_mgr.h"
#include "platform/ui/uistyles.h"
#include "platform/ui/uiwindow.h"
#include "testing/fixtures/fixtureprojects.h"
#include "testing/forms/formdriver.h"

namespace pdtest {

// The control ids the tests press that have no name in pagedlgs_ids.h.
constexpr int kCancel = 2;
// The question dialog and its OK button (the common dialogs).
constexpr int kQuestionDlg = 144;
constexpr int kQuestionOk = 1112;

inline CommDef* commNamed(const char* controller, const char* comm) {
  const int32_t c = theProject->findController(controller);
  ControllerDef* node = c >= 0 ? theProject->controllerOfCord(DefCord::forController(controller)) : nullptr;
  if (node == nullptr) return nullptr;
  const int32_t i = node->findComm(comm);
  return i >= 0 ? node->getCommAt(i) : nullptr;
}

inline DeviceDef* deviceAt(const char* controller, const char* comm, int32_t address) {
  CommDef* c = commNamed(controller, comm);
  return c != nullptr ? c->getDeviceAt(c->indexOfAddress(address)) : nullptr;
}

// Adds a block of the type to the device; the device's own block.
inline FncBlkDef* addBlock(DeviceDef* device, int32_t type, const char* name) {
  CountedPtr<FncBlkDef> b(newBlockDef(type, name, 0));
  const int32_t at = device->addBlock(b);
  return device->getBlockAt(at).get();
}

// The rows of a list view, top to bottom.
inline std::vector<std::string> rowsOf(Form* f, int id) {
  std::vector<std::string> out;
  auto* l = qobject_cast<QTreeWidget*>(widgetOf(f, id));
  for (int i = 0; l != nullptr && i < l->topLevelItemCount(); ++i) {
    out.push_back(l->topLevelItem(i)->text(0).toLatin1().toStdString());
  }
  return out;
}

// The selected rows of a list view.
inline std::vector<int> selectedRowsOf(Form* f, int id) {
  std::vector<int> out;
  auto* l = qobject_cast<QTreeWidget*>(widgetOf(f, id));
  for (int i = 0; l != nullptr && i < l->topLevelItemCount(); ++i) {
    if (l->topLevelItem(i)->isSelected()) out.push_back(i);
  }
  return out;
}

inline void selectRows(Form* f, int id, std::vector<int> rows) {
  auto* l = qobject_cast<QTreeWidget*>(widgetOf(f, id));
  ASSERT_NE(l, nullptr);
  l->clearSelection();
  for (int r : rows) l->topLevelItem(r)->setSelected(true);
}

inline int rowNamed(Form* f, int id, const std::string& name) {
  std::vector<std::string> rows = rowsOf(f, id);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == name) return static_cast<int>(i);
  }
  return -1;
}

inline bool isChecked(Form* f, int id) {
  auto* b = qobject_cast<QAbstractButton*>(widgetOf(f, id));
  return b != nullptr && b->isChecked();
}

// The text of the tree's selected node ("" for none).
inline std::string treeSelection(Form* f) {
  auto* t = qobject_cast<QTreeWidget*>(widgetOf(f, IDC_PD_TREE));
  QTreeWidgetItem* it = t != nullptr ? t->currentItem() : nullptr;
  return it != nullptr ? it->text(0).toLatin1().toStdString() : std::string();
}

// Selects the tree node with the text as the tree control does (the form
// hears of it as of a click).
inline bool selectTreeNode(Form* f, const std::string& text) {
  auto* t = qobject_cast<QTreeWidget*>(widgetOf(f, IDC_PD_TREE));
  if (t == nullptr) return false;
  QList<QTreeWidgetItem*> found =
      t->findItems(QString::fromLatin1(text.c_str()), Qt::MatchExactly | Qt::MatchRecursive, 0);
  if (found.isEmpty()) return false;
  TreeLoc path;
  std::vector<int> up;
  for (QTreeWidgetItem* it = found.first(); it != nullptr; it = it->parent()) {
    up.push_back(it->parent() != nullptr ? it->parent()->indexOfChild(it) : t->indexOfTopLevelItem(it));
  }
  for (size_t i = up.size(); i-- > 0;) path.Push(up[i]);
  auto* parent = dynamic_cast<TreeControlParent*>(f);
  auto* control = static_cast<TreeControl*>(f->Query(IDC_PD_TREE, parent));
  if (control == nullptr) return false;
  control->SelectItem(path);
  return true;
}

inline void typeInto(Form* f, int id, const char* text) {
  auto* e = qobject_cast<QLineEdit*>(widgetOf(f, id));
  ASSERT_NE(e, nullptr);
  e->setText(QString::fromLatin1(text));
}

// Whether a form of the template is open.
inline bool isOpen(int templateId) {
  for (int i = 0; i < theFormApp.Count(); ++i) {
    if (theFormApp.At(i)->TemplateId() == templateId) return true;
  }
  return false;
}

inline void renderPicture(Form* f, const char* name) {
  EXPECT_TRUE(renderForm(f, std::string(QV_DIALOG_PNG_DIR) + "/pagedlgs/" + name + ".png"));
}

// The first tree the program fills selects its first item once per
// program; a tree nobody sees takes that selection, so every test starts
// alike.
struct NullControl : TreeControl {
  void InsertItem(TreeLoc&, const char*, int, int) override {}
  void SetItem(TreeLoc&, const char*, int, int) override {}
  void SetImages(TreeLoc&, int, int) override {}
  void RemoveItem(TreeLoc&) override {}
  void ExpandItem(TreeLoc&) override {}
  void CollapseItem(TreeLoc&) override {}
  void SelectItem(TreeLoc&) override {}
};

inline void takeFirstTreeSelection() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  NullControl control;
  CountedPtr<DefCordTree> tree = newDefCordTree(&control);
  tree->addItem(TreeLoc().Child(0), TreeCord::forLevel(kTreeViewerPages));
}

class PageDialogs : public ::testing::Test {
 protected:
  static constexpr int kParentTpl = 161;

  void SetUp() override {
    platform::ui::ensureApplication();
    platform::DialogTemplate t;
    t.x = 20;
    t.y = 20;
    t.cx = 200;
    t.cy = 120;
    t.style = platform::ui::kWsPopup | platform::ui::kWsCaption | platform::ui::kWsVisible;
    t.caption = "Page editor";
    t.fontName = "MS Shell Dlg";
    registerDialogTemplate(kParentTpl, t);
    parent = std::make_unique<Form>(kParentTpl);
    takeFirstTreeSelection();
    buildPlantProject();
    room1 = deviceAt("DefaultController", plant::kSerialComm, 3);
    ASSERT_NE(room1, nullptr);
    temp = addBlock(room1, BT_AV, "Temp");
    fan = addBlock(room1, BT_DV, "Fan");
    pump = addBlock(room1, BT_DV, "PumpOn");
    page = theProject->getPage(0);
  }
  void TearDown() override {
    parent.reset();
    while (theFormApp.Count() > 0) theFormApp.At(0)->Owner()->Close();
    platform::ui::flushDeferredDeletes();
    theProject.release();
  }

  std::unique_ptr<Form> parent;
  DeviceDef* room1 = nullptr;
  FncBlkDef* temp = nullptr;
  FncBlkDef* fan = nullptr;
  FncBlkDef* pump = nullptr;
  PageDef* page = nullptr;
};

}  // namespace pdtest
