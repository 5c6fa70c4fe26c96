// Each block dialog of this library, filled from a block as its editor
// shows it, rendered to a PNG in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <iostream>

#include "editor/fncblk_editor/blkcatalogue.h"
#include "editor/fncblk_editor/blkeditors_ids.h"
#include "editor/fncblk_editor/typehelpers.h"
#include "editor/fncblk_editor/weatherhelpers.h"
#include "editor_fixture.h"
#include "model/blk_clock.h"
#include "forms_src/itemdef.h"
#include "model/blk_misc.h"

namespace {

// Renders block dialogs one after another and saves each as a picture. For each row of a table the
// test adds a block, fills it with sample data, opens it, compares the window title, grabs the
// window and closes the editor again. makeEditor maps the block type to its template, its item
// definitions and its helper. The data must be in the block before it is opened, because the
// editor loads its controls from there. A new dialog needs both a case in makeEditor and a row in
// the table.
class DialogPictures : public EditorFixture {
 protected:
  // Nothing is registered, so the small block dialog of the fixture is not available here. The
  // editors ask for their templates by the library's own ids.
  void registerTemplates() override {}
  FncBlkEditor* makeEditor(int32_t type, Form* parent, BlkEditorMgrParent* h) override {
    EditorHelpers hs;
    hs.push_back(std::make_unique<FncBlkEditorHlp>());
    int tpl = 0;
    // Stays null for the dialogs that pass no item definitions; the two weather editors take
    // theirs from the editor catalogue.
    const ItemDef* const* defs = nullptr;
    switch (type) {
      case BT_TBL: tpl = IDD_TBL_EDITOR; hs.push_back(std::make_unique<TBLFncBlkEditorHlp>()); break;
      case BT_TXT: tpl = IDD_TXT_EDITOR; hs.push_back(std::make_unique<TXTFncBlkEditorHlp>()); break;
      case BT_SNP: tpl = IDD_SNP_EDITOR; hs.push_back(std::make_unique<SNPFncBlkEditorHlp>()); break;
      case BT_EM: tpl = IDD_EM_EDITOR; hs.push_back(std::make_unique<EMFncBlkEditorHlp>()); break;
      // Here and for the weather blocks the type's own helper is put in front of the common one;
      // the other types have it behind. The list is handed over in this order, so keep the
      // position when changing a case.
      case BT_SCH: tpl = IDD_SCH_EDITOR; hs.insert(hs.begin(), std::make_unique<SCHFncBlkEditorHlp>()); break;
      case BT_WV:
        tpl = IDD_WV_EDITOR;
        defs = editorSpecOf(BT_WV)->defs;
        hs.insert(hs.begin(), std::make_unique<WVFncBlkEditorHlp>());
        break;
      case BT_WFV:
        tpl = IDD_WFV_EDITOR;
        defs = editorSpecOf(BT_WFV)->defs;
        hs.insert(hs.begin(), std::make_unique<WFVFncBlkEditorHlp>());
        break;
      default: return nullptr;
    }
    return new FncBlkEditor(tpl, defs, parent, h, std::move(hs));
  }
};

TEST_F(DialogPictures, EveryDialogRendered) {
  struct Case {
    int32_t type;
    const char* name;
    int tpl;
    const char* caption;
  } cases[] = {
      {BT_TBL, "TBL1", IDD_TBL_EDITOR, "Table Editor"},
      {BT_WV, "WV1", IDD_WV_EDITOR, "Weather Value Editor"},
      {BT_WFV, "WFV1", IDD_WFV_EDITOR, "Weather Forecast Value Editor"},
      {BT_TXT, "TXT1", IDD_TXT_EDITOR, "Text Editor"},
      {BT_SNP, "SNP1", IDD_SNP_EDITOR, "Snapshot Editor"},
      {BT_SCH, "SCH1", IDD_SCH_EDITOR, "Schedule Editor"},
      {BT_EM, "EM1", IDD_EM_EDITOR, "Email Editor"},
  };
  // Saving a picture does not create directories, so the folder has to exist first. An existing
  // one is no error.
  QDir().mkpath("dialog_png");
  // Registers go 100, 200 and so on up to 700, which leaves the blocks far enough apart not to
  // share one.
  int32_t reg = 100;
  for (const Case& c : cases) {
    FncBlkDef* b = add(c.type, c.name, reg);
    reg += 100;
    b->setDescription("Shown as the editor opens it");
    // Points are given as text, one pair per line with CR and LF, and parsed into the block.
    if (c.type == BT_TBL) curvePointsParse(static_cast<TBLFncBlkDef*>(b)->points, "0,0\r\n10,100\r\n");
    if (c.type == BT_TXT) tablePointsParse(static_cast<TXTFncBlkDef*>(b)->labels, textDefaultLists[1]);
    if (c.type == BT_SNP) snapshotPointsParse(static_cast<SNPFncBlkDef*>(b), "AI1\r\nAV2\r\nDV3");
    // Validated weather blocks close without asking.
    if (auto* wv = dynamic_cast<WVFncBlkDef*>(b)) {
      setFixedText(wv->location, "Ottawa, ON", kLocationSize);
      wv->validated = true;
    }
    if (auto* wfv = dynamic_cast<WFVFncBlkDef*>(b)) {
      setFixedText(wfv->location, "Ottawa, ON", kLocationSize);
      wfv->validated = true;
    }
    if (c.type == BT_EM) setFixedText(static_cast<EMFncBlkDef*>(b)->to, "ops@example.org", 256);
    // The fixture returns the manager's current editor, which is null when none could be made; the
    // check that follows stops the test before it is used.
    FncBlkEditor* ed = open(b);
    ASSERT_NE(ed, nullptr) << c.name;
    QWidget* w = ed->Intl()->Window();
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    QString path = QDir("dialog_png").absoluteFilePath(QString("block_dialog_%1.png").arg(c.tpl));
    // Relies on the folder made above. A failure ends the test at this case, and the dialogs after
    // it are not rendered.
    ASSERT_TRUE(w->grab().save(path)) << c.name;
    std::cout << "picture: " << c.caption << " (" << c.tpl << ") " << path.toStdString() << std::endl;
    mgr->CloseEditor();
  }
}

}  // namespace
